// An RGBA image in floating point with anti-aliased drawing primitives.
//
// Every primitive is described by a signed distance function and painted over the pixels of
// its bounding box; the coverage of a pixel is taken from the distance at its centre, which
// gives smooth one-pixel edges without supersampling. A stack of clip rectangles limits
// drawing, for example to keep the numbers of a tape inside the tape.

#pragma once

#include <cstdint>
#include <vector>

#include "color.h"
#include "geometry.h"
#include "sdf.h"

namespace vivozezaz::tools {

class Canvas {
public:
    Canvas(int width, int height, Color background);

    int width() const { return width_; }
    int height() const { return height_; }
    Color pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }

    // Limits drawing to the intersection of `area` (rounded to whole pixels) and the current clip.
    void PushClip(const Rect& area);
    void PopClip();

    // Paints `color` wherever `sdf` is negative, inside `bounds` grown by a pixel for the soft edge.
    template <typename Sdf>
    void FillSdf(const Rect& bounds, Color color, const Sdf& sdf);

    void FillRect(const Rect& rect, Color color);
    void FillRoundRect(const Rect& rect, float radius, Color color);
    // An outline whose stroke is centred on the rectangle's edge.
    void StrokeRect(const Rect& rect, float width, Color color);
    void StrokeRoundRect(const Rect& rect, float radius, float width, Color color);
    // Hard-edged gradient fill, for backgrounds and bezels.
    void FillVerticalGradient(const Rect& rect, Color top, Color bottom);

    void Line(Vec2 a, Vec2 b, float width, Color color);
    void DashedLine(Vec2 a, Vec2 b, float width, float dash, float gap, Color color);
    // Joined segments; a closed polyline also joins the last point to the first.
    void Polyline(const std::vector<Vec2>& points, float width, Color color, bool closed = false);
    void FillPolygon(const std::vector<Vec2>& points, Color color);

    void FillCircle(Vec2 center, float radius, Color color);
    void Ring(Vec2 center, float radius, float width, Color color);
    // Arc between two bearings, clockwise from `fromDeg` to `toDeg`.
    void Arc(Vec2 center, float radius, float fromDeg, float toDeg, float width, Color color,
             bool roundCaps = false);
    // A disc cut down to a rectangle, as the attitude sphere of an airliner's primary display.
    void FillCircleClippedToRect(Vec2 center, float radius, const Rect& clip, Color color);
    // A disc cut by a straight edge through `edgePoint`; the part on the side `keptSide` points to stays.
    void FillCircleClippedToHalfPlane(Vec2 center, float radius, Vec2 edgePoint, Vec2 keptSide, Color color);

    // Paints another canvas scaled into `target` with bilinear filtering, for example a finished
    // screen page set into the case of its device.
    void DrawCanvas(const Canvas& source, const Rect& target);

    // Converts to 8-bit samples, with 3 (RGB) or 4 (RGBA) channels per pixel.
    std::vector<std::uint8_t> ToBytes(int channels) const;

private:
    struct PixelBox {
        int x0, y0, x1, y1;  // half-open
    };

    PixelBox Clipped(PixelBox box) const;
    // The pixels a shape inside `bounds` may touch, with a pixel of margin for the soft edge.
    PixelBox CoveredPixels(const Rect& bounds) const;
    void Blend(int x, int y, Color color, float coverage);

    int width_;
    int height_;
    std::vector<Color> pixels_;
    std::vector<PixelBox> clips_;
};

template <typename Sdf>
void Canvas::FillSdf(const Rect& bounds, Color color, const Sdf& sdf) {
    const PixelBox box = CoveredPixels(bounds);
    for (int y = box.y0; y < box.y1; ++y) {
        for (int x = box.x0; x < box.x1; ++x) {
            const float distance = sdf(Vec2{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f});
            const float coverage = std::clamp(0.5f - distance, 0.0f, 1.0f);
            if (coverage > 0.0f) Blend(x, y, color, coverage);
        }
    }
}

}  // namespace vivozezaz::tools
