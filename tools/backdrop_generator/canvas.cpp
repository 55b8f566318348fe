/*
 * Software rasterizer over a row-major buffer of float RGBA pixels with straight,
 * non-premultiplied alpha. Shape methods give FillSdf a bounding rectangle and a signed-distance
 * lambda; taking the max of two distances gives their intersection. A clip stack whose base covers
 * the whole canvas limits every pixel loop through Clipped, and each push can only shrink it.
 * Blend composites source-over, DrawCanvas resamples another canvas bilinearly with alpha-weighted
 * samples, and ToBytes quantizes to 8-bit RGB or RGBA.
 */
#include "canvas.h"

#include <cmath>

namespace vivozezaz::tools {

namespace {

// The box of the two endpoints grown by halfWidth on every side, as x, y, w, h: a = (10, 5), b =
// (2, 9), half 1 gives x 1, y 4, w 10, h 6.
Rect SegmentBounds(Vec2 a, Vec2 b, float halfWidth) {
    const float x0 = std::min(a.x, b.x) - halfWidth;
    const float y0 = std::min(a.y, b.y) - halfWidth;
    return {x0, y0, std::max(a.x, b.x) + halfWidth - x0, std::max(a.y, b.y) + halfWidth - y0};
}

Rect PointsBounds(const std::vector<Vec2>& points, float margin) {
    // No points give a default Rect; otherwise the margin is added on every side, so width and
    // height grow by 2 * margin.
    if (points.empty()) return {};
    float x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
    for (const Vec2& p : points) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    return {x0 - margin, y0 - margin, x1 - x0 + 2.0f * margin, y1 - y0 + 2.0f * margin};
}

// Bounds of an arc: its two ends plus every compass point that lies on it.
Rect ArcBounds(Vec2 center, float radius, float fromDeg, float toDeg, float halfWidth) {
    // A sweep of a full turn or more is bounded as a whole circle.
    if (toDeg - fromDeg >= 360.0f) return CircleBounds(center, radius + halfWidth);
    std::vector<Vec2> points = {Polar(center, radius, fromDeg), Polar(center, radius, toDeg)};
    // Smallest multiple of 90 at or after fromDeg; a circle's extreme x and y lie at multiples of
    // 90, so from 30 to 200 adds the points at 90 and 180.
    const float first = std::ceil(fromDeg / 90.0f) * 90.0f;
    for (float bearing = first; bearing < toDeg; bearing += 90.0f)
        points.push_back(Polar(center, radius, bearing));
    return PointsBounds(points, halfWidth);
}

std::uint8_t ToByte(float value) {
    // Clamped to 0..1, scaled and rounded half away from zero: 0.5 gives 127.5, then 128.
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

Canvas::Canvas(int width, int height, Color background)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, background) {
    clips_.push_back({0, 0, width, height});
}

void Canvas::PushClip(const Rect& area) {
    // Edges are rounded to whole pixels and intersected with the current top, so nested clips only
    // shrink.
    clips_.push_back(
        Clipped({static_cast<int>(std::lround(area.x)), static_cast<int>(std::lround(area.y)),
                 static_cast<int>(std::lround(area.right())), static_cast<int>(std::lround(area.bottom()))}));
}

void Canvas::PopClip() {
    // The base entry is never popped, so clips_.back() in Clipped always exists.
    if (clips_.size() > 1) clips_.pop_back();
}

Canvas::PixelBox Canvas::Clipped(PixelBox box) const {
    const PixelBox& clip = clips_.back();
    // The intersection may come out empty (x0 >= x1), and the pixel loops then do nothing.
    box.x0 = std::max(box.x0, clip.x0);
    box.y0 = std::max(box.y0, clip.y0);
    box.x1 = std::min(box.x1, clip.x1);
    box.y1 = std::min(box.y1, clip.y1);
    return box;
}

Canvas::PixelBox Canvas::CoveredPixels(const Rect& bounds) const {
    // Rounding outward plus one extra pixel per side keeps the anti-aliased fringe just outside
    // the shape's bounds inside the loop.
    return Clipped({static_cast<int>(std::floor(bounds.x)) - 1, static_cast<int>(std::floor(bounds.y)) - 1,
                    static_cast<int>(std::ceil(bounds.right())) + 1,
                    static_cast<int>(std::ceil(bounds.bottom())) + 1});
}

void Canvas::Blend(int x, int y, Color color, float coverage) {
    Color& dst = pixels_[static_cast<std::size_t>(y) * width_ + x];
    const float srcAlpha = color.a * coverage;
    // Source-over alpha; colors are weighted and divided by the result to stay straight. Red at
    // coverage 0.5 over opaque white: out alpha 1, r = 1, g = 0.5. A zero result becomes
    // transparent black, avoiding division by zero.
    const float outAlpha = srcAlpha + dst.a * (1.0f - srcAlpha);
    if (outAlpha <= 0.0f) {
        dst = {0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    const float dstWeight = dst.a * (1.0f - srcAlpha);
    dst.r = (color.r * srcAlpha + dst.r * dstWeight) / outAlpha;
    dst.g = (color.g * srcAlpha + dst.g * dstWeight) / outAlpha;
    dst.b = (color.b * srcAlpha + dst.b * dstWeight) / outAlpha;
    dst.a = outAlpha;
}

void Canvas::FillRect(const Rect& rect, Color color) {
    FillSdf(rect, color, [&](Vec2 p) { return SdBox(p, rect); });
}

void Canvas::FillRoundRect(const Rect& rect, float radius, Color color) {
    FillSdf(rect, color, [&](Vec2 p) { return SdRoundBox(p, rect, radius); });
}

void Canvas::StrokeRect(const Rect& rect, float width, Color color) {
    const float half = width * 0.5f;
    // A stroke centred on the outline: distance to the edge minus half, with bounds grown by half
    // (a negative inset enlarges).
    FillSdf(rect.Inset(-half), color, [&](Vec2 p) { return std::fabs(SdBox(p, rect)) - half; });
}

void Canvas::StrokeRoundRect(const Rect& rect, float radius, float width, Color color) {
    const float half = width * 0.5f;
    FillSdf(rect.Inset(-half), color, [&](Vec2 p) { return std::fabs(SdRoundBox(p, rect, radius)) - half; });
}

void Canvas::FillVerticalGradient(const Rect& rect, Color top, Color bottom) {
    const PixelBox box =
        Clipped({static_cast<int>(std::lround(rect.x)), static_cast<int>(std::lround(rect.y)),
                 static_cast<int>(std::lround(rect.right())), static_cast<int>(std::lround(rect.bottom()))});
    // At least 1, so a zero-height rect cannot divide by zero; edges are rounded, not
    // anti-aliased.
    const float span = std::max(rect.h, 1.0f);
    for (int y = box.y0; y < box.y1; ++y) {
        // t is taken at each row's pixel centre: y = 0, h = 10 gives t = 0.05 on row 0.
        const float t = std::clamp((static_cast<float>(y) + 0.5f - rect.y) / span, 0.0f, 1.0f);
        const Color c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                      top.b + (bottom.b - top.b) * t, top.a + (bottom.a - top.a) * t};
        for (int x = box.x0; x < box.x1; ++x) Blend(x, y, c, 1.0f);
    }
}

void Canvas::Line(Vec2 a, Vec2 b, float width, Color color) {
    const float half = width * 0.5f;
    FillSdf(SegmentBounds(a, b, half), color, [&](Vec2 p) { return DistanceToSegment(p, a, b) - half; });
}

void Canvas::DashedLine(Vec2 a, Vec2 b, float width, float dash, float gap, Color color) {
    const float length = Length(b - a);
    // A zero-length line returns before the division that builds the unit direction.
    if (length <= 0.0f) return;
    const Vec2 direction = (b - a) * (1.0f / length);
    // Dashes start every dash + gap and the last is cut at the end: length 10, dash 3, gap 2 gives
    // [0,3] and [5,8].
    for (float start = 0.0f; start < length; start += dash + gap) {
        const float end = std::min(start + dash, length);
        Line(a + direction * start, a + direction * end, width, color);
    }
}

void Canvas::Polyline(const std::vector<Vec2>& points, float width, Color color, bool closed) {
    if (points.empty()) return;
    const float half = width * 0.5f;
    const std::size_t count = points.size();
    // Closed adds the segment from the last point back to the first through the modulo; a single
    // open point has no segments, and the distance to points[0] draws a dot.
    const std::size_t segments = closed ? count : count - 1;
    // One pass over the union of all segments, so that joints are not painted twice.
    FillSdf(PointsBounds(points, half), color, [&](Vec2 p) {
        float nearest = Length(p - points[0]);
        for (std::size_t i = 0; i < segments; ++i) {
            nearest = std::min(nearest, DistanceToSegment(p, points[i], points[(i + 1) % count]));
        }
        return nearest - half;
    });
}

void Canvas::FillPolygon(const std::vector<Vec2>& points, Color color) {
    FillSdf(PointsBounds(points, 0.0f), color,
            [&](Vec2 p) { return SdPolygon(p, points.data(), points.size()); });
}

void Canvas::FillCircle(Vec2 center, float radius, Color color) {
    FillSdf(CircleBounds(center, radius), color, [&](Vec2 p) { return SdCircle(p, center, radius); });
}

void Canvas::Ring(Vec2 center, float radius, float width, Color color) {
    const float half = width * 0.5f;
    // A ring of the given width centred on the radius, with bounds grown by half the width.
    FillSdf(CircleBounds(center, radius + half), color,
            [&](Vec2 p) { return std::fabs(SdCircle(p, center, radius)) - half; });
}

void Canvas::Arc(Vec2 center, float radius, float fromDeg, float toDeg, float width, Color color,
                 bool roundCaps) {
    const float half = width * 0.5f;
    FillSdf(ArcBounds(center, radius, fromDeg, toDeg, half), color,
            [&](Vec2 p) { return SdArc(p, center, radius, fromDeg, toDeg, half, roundCaps); });
}

void Canvas::FillCircleClippedToRect(Vec2 center, float radius, const Rect& clip, Color color) {
    FillSdf(clip, color, [&](Vec2 p) { return std::max(SdCircle(p, center, radius), SdBox(p, clip)); });
}

void Canvas::FillCircleClippedToHalfPlane(Vec2 center, float radius, Vec2 edgePoint, Vec2 keptSide,
                                          Color color) {
    // keptSide is normalized and negated into the outward normal; the 1e-6 floor avoids division
    // by zero for a zero vector.
    const Vec2 outward = keptSide * (-1.0f / std::max(Length(keptSide), 1e-6f));
    FillSdf(CircleBounds(center, radius), color, [&](Vec2 p) {
        return std::max(SdCircle(p, center, radius), SdHalfPlane(p, edgePoint, outward));
    });
}

void Canvas::DrawCanvas(const Canvas& source, const Rect& target) {
    // Empty targets or sources draw nothing, and this also prevents a zero divisor in the scales.
    if (target.w <= 0.0f || target.h <= 0.0f || source.width_ <= 0 || source.height_ <= 0) return;
    const PixelBox box = Clipped(
        {static_cast<int>(std::lround(target.x)), static_cast<int>(std::lround(target.y)),
         static_cast<int>(std::lround(target.right())), static_cast<int>(std::lround(target.bottom()))});
    // Source pixels per target pixel on each axis.
    const float scaleX = static_cast<float>(source.width_) / target.w;
    const float scaleY = static_cast<float>(source.height_) / target.h;
    // Samples are weighted by alpha so that transparent pixels do not darken the edges of shapes.
    auto sample = [&](int x, int y, float weight, Color& sum) {
        // Coordinates are clamped to the edge, so border samples repeat the outermost pixels.
        x = std::clamp(x, 0, source.width_ - 1);
        y = std::clamp(y, 0, source.height_ - 1);
        const Color& c = source.pixels_[static_cast<std::size_t>(y) * source.width_ + x];
        const float w = weight * c.a;
        sum.r += c.r * w;
        sum.g += c.g * w;
        sum.b += c.b * w;
        sum.a += w;
    };
    for (int y = box.y0; y < box.y1; ++y) {
        // The target pixel centre is mapped into source space, minus 0.5 for the source
        // pixel-centre grid: a 100-wide source into a 50-wide target (scale 2) gives sx = 0.5 at x
        // = 0, an even mix of source pixels 0 and 1.
        const float sy = (static_cast<float>(y) + 0.5f - target.y) * scaleY - 0.5f;
        const int y0 = static_cast<int>(std::floor(sy));
        const float fy = sy - static_cast<float>(y0);
        for (int x = box.x0; x < box.x1; ++x) {
            const float sx = (static_cast<float>(x) + 0.5f - target.x) * scaleX - 0.5f;
            const int x0 = static_cast<int>(std::floor(sx));
            const float fx = sx - static_cast<float>(x0);
            Color sum{0.0f, 0.0f, 0.0f, 0.0f};
            sample(x0, y0, (1.0f - fx) * (1.0f - fy), sum);
            sample(x0 + 1, y0, fx * (1.0f - fy), sum);
            sample(x0, y0 + 1, (1.0f - fx) * fy, sum);
            sample(x0 + 1, y0 + 1, fx * fy, sum);
            if (sum.a <= 0.0f) continue;
            // Dividing by sum.a restores straight color, and the interpolated alpha is passed as
            // coverage with the color itself opaque.
            Blend(x, y, {sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, 1.0f}, sum.a);
        }
    }
}

std::vector<std::uint8_t> Canvas::ToBytes(int channels) const {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(pixels_.size() * static_cast<std::size_t>(channels));
    for (const Color& c : pixels_) {
        bytes.push_back(ToByte(c.r));
        bytes.push_back(ToByte(c.g));
        bytes.push_back(ToByte(c.b));
        // Any channels value other than 4 gives three bytes per pixel.
        if (channels == 4) bytes.push_back(ToByte(c.a));
    }
    return bytes;
}

}  // namespace vivozezaz::tools
