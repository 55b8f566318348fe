/*
 * Pure layout arithmetic for painting a pane. ChooseReferenceMonitor feeds ComputeBorderColors.
 * ComputeBevelFrame produces the frame that BuildBevelEdges turns into triangles, and
 * ComputeHelpBoxLayout produces the box that BuildHelpBoxBackground and BuildHelpBoxOutline
 * tessellate and whose line pens place the text. Most sizes are shares of the pane's size, so
 * borders, text and the help box scale with the pane. Integer pane and monitor geometry is widened
 * to 64 bits before any edge sum.
 */
#include "display/pane_paint_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "display/render_geometry.h"

namespace vivozezaz {

namespace {

// Edge distances up to this many pixels (either side) count as nearly flush.
constexpr int kNearlyFlushPixels = 10;
// The stand-in monitor when none is known.
constexpr int kFallbackMonitorWidth = 1920;
constexpr int kFallbackMonitorHeight = 1080;

// The border is 0.5 % of the pane's longer side, rounded up, and never thinner than 3 pixels.
constexpr float kMinimumBevelThickness = 3.0f;
constexpr float kBevelThicknessShare = 0.005f;

// The header is 8 % and the subheader 6 % of the pane's height. The text margin is 4 % of the
// width (left) or height (top), and the gap between the two texts is 2 % of the height.
constexpr float kHeaderSizeShare = 0.08f;
constexpr float kSubheaderSizeShare = 0.06f;
constexpr float kTextMarginShare = 0.04f;
constexpr float kSubheaderGapShare = 0.02f;

// The help box is 30 % of the pane's height. Its padding is 8 % and its corner radius 5 % of the
// box's height, and its width allows 18 characters, each 0.55 of a line height wide.
constexpr float kHelpBoxHeightShare = 0.3f;
constexpr float kHelpBoxPaddingShare = 0.08f;
constexpr float kHelpBoxCornerShare = 0.05f;
constexpr float kHelpBoxLineShrink = 0.9f;
constexpr float kHelpBoxLineAdvance = 1.1f;
constexpr float kHelpBoxInset = 10.0f;
constexpr float kHelpBoxColumns = 18.0f;
constexpr float kHelpBoxCharWidthShare = 0.55f;
constexpr float kHelpBoxOutlineWidth = 2.0f;

// Quarter turns are drawn as this many segments.
constexpr int kCornerSegments = 8;
constexpr float kQuarterTurn = 1.5708f;
// Rotation of each corner's quarter turn: top-left, top-right, bottom-left, bottom-right.
constexpr float kTopLeftAngle = 3.14159f;
constexpr float kTopRightAngle = 4.71239f;
constexpr float kBottomLeftAngle = 1.5708f;
constexpr float kBottomRightAngle = 0.0f;

// Holds pane and monitor rectangles widened, so x + width and similar sums cannot overflow.
struct Rect64 {
    std::int64_t x, y, width, height;
};

// The overlap is the width of the intersection times its height, and zero when the rectangles only
// touch or lie apart. For example, (0,0,100,100) and (50,50,100,100) overlap 50x50 = 2500.
std::int64_t OverlapArea(const Rect64& a, const Rect64& b) {
    const std::int64_t w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const std::int64_t h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

// The squared distance is enough because it is only ever compared, never reported.
double CentreDistanceSquared(const Rect64& a, const Rect64& b) {
    const double dx = (static_cast<double>(a.x) + static_cast<double>(a.width) / 2.0) -
                      (static_cast<double>(b.x) + static_cast<double>(b.width) / 2.0);
    const double dy = (static_cast<double>(a.y) + static_cast<double>(a.height) / 2.0) -
                      (static_cast<double>(b.y) + static_cast<double>(b.height) / 2.0);
    return dx * dx + dy * dy;
}

Rect64 PaneBounds(const WindowSpec& spec) { return {spec.x(), spec.y(), spec.width(), spec.height()}; }

Rect64 MonitorRect(const MonitorInfo& monitor) {
    return {monitor.x(), monitor.y(), monitor.width(), monitor.height()};
}

// Distances beyond the int range are still far, so they are clamped rather than wrapped.
int ClampDistance(std::int64_t distance) {
    return static_cast<int>(std::clamp<std::int64_t>(distance, INT32_MIN, INT32_MAX));
}

void AppendRect(std::vector<float>& out, float x0, float y0, float x1, float y1, int w, int h) {
    AppendRectPixels(out, x0, y0, x1, y1, w, h);
}

// The point at angle theta on a circle of radius r, turned by phi about (cx, cy).
std::array<float, 2> CornerPoint(float cx, float cy, float r, float theta, float phi) {
    const float x = r * std::cos(theta);
    const float y = r * std::sin(theta);
    return {cx + x * std::cos(phi) - y * std::sin(phi), cy + x * std::sin(phi) + y * std::cos(phi)};
}

struct Corner {
    float cx, cy, angle;
};

std::array<Corner, 4> Corners(const HelpBoxLayout& box) {
    const float c = box.cornerRadius;
    // Each corner's centre sits one radius in from that corner of the box, on both axes.
    return {{{box.x0 + c, box.y0 + c, kTopLeftAngle},
             {box.x1 - c, box.y0 + c, kTopRightAngle},
             {box.x0 + c, box.y1 - c, kBottomLeftAngle},
             {box.x1 - c, box.y1 - c, kBottomRightAngle}}};
}

// Segment j spans from j/8 to (j+1)/8 of a quarter turn, so j from 0 to 7 covers the whole arc.
float SegmentAngle(int j) { return static_cast<float>(j) * (1.0f / kCornerSegments) * kQuarterTurn; }

}  // namespace

ColorRGBA GetEdgeColor(int distance, float k) {
    // Exact zero is tested first so that a flush edge is green, not yellow. For example, k 0.45
    // gives (0, 0.45, 0, 1).
    if (distance == 0) return {0.0f, k, 0.0f, 1.0f};
    // The magnitude is compared without negating, which would overflow at the int minimum.
    if (distance >= -kNearlyFlushPixels && distance <= kNearlyFlushPixels) return {k, k, 0.0f, 1.0f};
    return {0.0f, 0.0f, k, 1.0f};
}

std::optional<PixelBox> ComputeClipBox(int px, int py, int width, int height, int drawableWidth,
                                       int drawableHeight) {
    // The visible part is the intersection of the pane with the drawable, worked out in 64 bits so
    // panes parked far away cannot overflow.
    const std::int64_t cx = std::max(px, 0);
    const std::int64_t cy = std::max(py, 0);
    const std::int64_t cw = std::min<std::int64_t>(std::int64_t{px} + width, drawableWidth) - cx;
    const std::int64_t ch = std::min<std::int64_t>(std::int64_t{py} + height, drawableHeight) - cy;
    if (cw < 1 || ch < 1) return std::nullopt;
    return PixelBox{static_cast<int>(cx), static_cast<int>(cy), static_cast<int>(cw), static_cast<int>(ch)};
}

std::optional<std::size_t> ChooseReferenceMonitor(const WindowSpec& spec,
                                                  const std::vector<MonitorInfo>& monitors) {
    if (monitors.empty()) return std::nullopt;
    const Rect64 pane = PaneBounds(spec);
    std::optional<std::size_t> best;
    std::int64_t bestArea = 0;
    // The strict comparison lets an earlier monitor keep a tie. Because bestArea starts at 0, a
    // monitor that only touches the pane is never chosen here.
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const std::int64_t area = OverlapArea(pane, MonitorRect(monitors[i]));
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    // When no monitor overlaps the pane, the nearest centre decides, again keeping the earlier
    // monitor on a tie.
    if (best) return best;
    std::size_t nearest = 0;
    double nearestDistance = CentreDistanceSquared(pane, MonitorRect(monitors[0]));
    for (std::size_t i = 1; i < monitors.size(); ++i) {
        const double distance = CentreDistanceSquared(pane, MonitorRect(monitors[i]));
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = i;
        }
    }
    return nearest;
}

std::array<ColorRGBA, 4> ComputeBorderColors(const WindowSpec& spec, const std::vector<MonitorInfo>& monitors,
                                             float k) {
    Rect64 monitor{0, 0, kFallbackMonitorWidth, kFallbackMonitorHeight};
    if (const auto reference = ChooseReferenceMonitor(spec, monitors))
        monitor = MonitorRect(monitors[*reference]);
    const Rect64 pane = PaneBounds(spec);
    // Each distance is positive while the pane's edge lies inside the monitor and negative when
    // the edge sticks out. A pane at y -5 on a monitor at y 0 gives a top distance of -5, which is
    // yellow.
    const std::int64_t top = pane.y - monitor.y;
    const std::int64_t bottom = (monitor.y + monitor.height) - (pane.y + pane.height);
    const std::int64_t left = pane.x - monitor.x;
    const std::int64_t right = (monitor.x + monitor.width) - (pane.x + pane.width);
    return {GetEdgeColor(ClampDistance(top), k), GetEdgeColor(ClampDistance(bottom), k),
            GetEdgeColor(ClampDistance(left), k), GetEdgeColor(ClampDistance(right), k)};
}

std::optional<BevelFrame> ComputeBevelFrame(int px, int py, int width, int height, int border,
                                            int drawableWidth, int drawableHeight) {
    // The drawable's size is also the fallback for the pane's size, so a drawable that is not
    // positive yields nothing.
    if (drawableWidth <= 0 || drawableHeight <= 0) return std::nullopt;
    const float w = static_cast<float>(width > 0 ? width : drawableWidth);
    const float h = static_cast<float>(height > 0 ? height : drawableHeight);
    // A negative border inset counts as zero.
    const float b = static_cast<float>(std::max(border, 0));
    BevelFrame frame;
    frame.left = static_cast<float>(px) + b;
    frame.right = static_cast<float>(px) + w - b;
    frame.top = static_cast<float>(py) + b;
    frame.bottom = static_cast<float>(py) + h - b;
    const float frameWidth = frame.right - frame.left;
    const float frameHeight = frame.bottom - frame.top;
    if (frameWidth <= 0.0f || frameHeight <= 0.0f) return std::nullopt;
    // Example: a 1920x1080 pane gives ceil(9.6) = 10. The thickness is then capped at half the
    // frame's width and half its height, so the inner edges never cross.
    const float t = std::max(kMinimumBevelThickness, std::ceil(kBevelThicknessShare * std::max(w, h)));
    frame.thickness = std::min({t, frameWidth / 2.0f, frameHeight / 2.0f});
    return frame;
}

std::array<std::vector<float>, 4> BuildBevelEdges(const BevelFrame& f, int w, int h) {
    const float L = f.left, R = f.right, T = f.top, B = f.bottom;
    // Each edge is the rectangle between the inner corners plus two triangles that halve the
    // corner squares along their diagonals. Neighbouring edges thus meet on mitre lines and can
    // take different colours.
    const float Li = L + f.thickness, Ri = R - f.thickness, Ti = T + f.thickness, Bi = B - f.thickness;
    // The order top, bottom, left, right matches the order of the colours from
    // ComputeBorderColors.
    std::array<std::vector<float>, 4> edges;
    auto& top = edges[0];
    AppendRect(top, Li, T, Ri, Ti, w, h);
    AppendTrianglePixels(top, L, T, Li, T, Li, Ti, w, h);
    AppendTrianglePixels(top, Ri, T, R, T, Ri, Ti, w, h);
    auto& bottom = edges[1];
    AppendRect(bottom, Li, Bi, Ri, B, w, h);
    AppendTrianglePixels(bottom, L, B, Li, B, Li, Bi, w, h);
    AppendTrianglePixels(bottom, Ri, B, R, B, Ri, Bi, w, h);
    auto& left = edges[2];
    AppendRect(left, L, Ti, Li, Bi, w, h);
    AppendTrianglePixels(left, L, T, L, Ti, Li, Ti, w, h);
    AppendTrianglePixels(left, L, B, L, Bi, Li, Bi, w, h);
    auto& right = edges[3];
    AppendRect(right, Ri, Ti, R, Bi, w, h);
    AppendTrianglePixels(right, R, T, R, Ti, Ri, Ti, w, h);
    AppendTrianglePixels(right, R, B, R, Bi, Ri, Bi, w, h);
    return edges;
}

std::optional<FittedRect> FitBackdrop(int imageWidth, int imageHeight, float left, float top,
                                      float innerWidth, float innerHeight) {
    if (imageWidth <= 0 || imageHeight <= 0 || innerWidth <= 0.0f || innerHeight <= 0.0f) return std::nullopt;
    const float aspect = static_cast<float>(imageWidth) / static_cast<float>(imageHeight);
    FittedRect fitted;
    // A picture relatively narrower than the box fills the box's height, and any other picture
    // fills its width. Example: a 1600x900 picture in a 400x400 box becomes 400x225, placed 87.5
    // pixels below the top.
    if (aspect < innerWidth / innerHeight) {
        fitted.height = innerHeight;
        fitted.width = aspect * innerHeight;
    } else {
        fitted.width = innerWidth;
        fitted.height = innerWidth / aspect;
    }
    fitted.x = left + (innerWidth - fitted.width) / 2.0f;
    fitted.y = top + (innerHeight - fitted.height) / 2.0f;
    return fitted;
}

HeaderLayout ComputeHeaderLayout(float left, float top, int width, int height, float fontPixelHeight) {
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    HeaderLayout layout;
    layout.headerSize = kHeaderSizeShare * h;
    layout.subheaderSize = kSubheaderSizeShare * h;
    // A font height that is not positive leaves both scales at 1, avoiding a division by zero.
    if (fontPixelHeight > 0.0f) {
        layout.headerScale = layout.headerSize / fontPixelHeight;
        layout.subheaderScale = layout.subheaderSize / fontPixelHeight;
    }
    layout.penX = left + kTextMarginShare * w;
    // Example: for a pane 1000 high with top 0, the header size is 80 and its baseline is 40 + 80
    // = 120. The subheader baseline is 120 + 80 + 20 = 220.
    layout.headerBaseline = top + kTextMarginShare * h + layout.headerSize;
    layout.subheaderBaseline = layout.headerBaseline + layout.headerSize + kSubheaderGapShare * h;
    return layout;
}

std::array<std::array<float, 2>, 8> OutlineOffsets(float o) {
    // The first four offsets lie on the axes at distance o, and the last four on the diagonals.
    const float d = 0.71f * o;
    return {{{o, 0.0f}, {-o, 0.0f}, {0.0f, o}, {0.0f, -o}, {d, d}, {d, -d}, {-d, d}, {-d, -d}}};
}

HelpBoxLayout ComputeHelpBoxLayout(int px, int py, int height, int border, int drawableHeight) {
    // Example: with px 0, py 0, height 1000 and border 10, the box is 300 high, with padding 24,
    // line height 45.36 and radius 15. It spans x 20 to about 517 and y 680 to 980.
    const float ph = static_cast<float>(height >= 1 ? height : drawableHeight);
    const float b = static_cast<float>(border);
    HelpBoxLayout box;
    const float bh = kHelpBoxHeightShare * ph;
    box.padding = kHelpBoxPaddingShare * bh;
    box.lineHeight = (bh - 2.0f * box.padding) / static_cast<float>(kHelpLines.size()) * kHelpBoxLineShrink;
    box.cornerRadius = kHelpBoxCornerShare * bh;
    box.x0 = static_cast<float>(px) + b + kHelpBoxInset;
    box.x1 = box.x0 + 2.0f * box.padding + kHelpBoxColumns * kHelpBoxCharWidthShare * box.lineHeight;
    box.y1 = static_cast<float>(py) + ph - b - kHelpBoxInset;
    box.y0 = box.y1 - bh;

    const float advance = kHelpBoxLineAdvance * box.lineHeight;
    float lineTop = box.y0 + box.padding;
    for (std::size_t i = 0; i < kHelpLines.size(); ++i) {
        // Any line whose bottom would pass the bottom padding is dropped, along with every line
        // after it. For any positive box height, the fifth line ends at 0.8965 of the box height
        // against a limit of 0.92, so all five lines fit.
        if (box.y1 - box.padding < lineTop + box.lineHeight) break;
        // Each pen is on its line's baseline, one line height below the line's top.
        box.linePens.push_back({box.x0 + box.padding, lineTop + box.lineHeight});
        lineTop += advance;
    }
    return box;
}

std::vector<float> BuildHelpBoxBackground(const HelpBoxLayout& box, int w, int h) {
    const float c = box.cornerRadius;
    std::vector<float> out;
    // The background is a centre rectangle, four side strips one radius wide, and four fans of 8
    // triangles each that fill the rounded corners.
    AppendRect(out, box.x0 + c, box.y0 + c, box.x1 - c, box.y1 - c, w, h);
    AppendRect(out, box.x0, box.y0 + c, box.x0 + c, box.y1 - c, w, h);
    AppendRect(out, box.x1 - c, box.y0 + c, box.x1, box.y1 - c, w, h);
    AppendRect(out, box.x0 + c, box.y0, box.x1 - c, box.y0 + c, w, h);
    AppendRect(out, box.x0 + c, box.y1 - c, box.x1 - c, box.y1, w, h);
    for (const Corner& corner : Corners(box)) {
        for (int j = 0; j < kCornerSegments; ++j) {
            const auto a = CornerPoint(corner.cx, corner.cy, c, SegmentAngle(j), corner.angle);
            const auto b = CornerPoint(corner.cx, corner.cy, c, SegmentAngle(j + 1), corner.angle);
            AppendTrianglePixels(out, corner.cx, corner.cy, a[0], a[1], b[0], b[1], w, h);
        }
    }
    return out;
}

std::vector<float> BuildHelpBoxOutline(const HelpBoxLayout& box, int w, int h) {
    const float c = box.cornerRadius;
    const float s = kHelpBoxOutlineWidth;
    std::vector<float> out;
    // The outline is four 2-pixel straight strips between the arcs. Each corner adds a ring from
    // radius c down to c - 2, drawn as two triangles for every segment.
    AppendRect(out, box.x0 + c, box.y0, box.x1 - c, box.y0 + s, w, h);
    AppendRect(out, box.x0 + c, box.y1 - s, box.x1 - c, box.y1, w, h);
    AppendRect(out, box.x0, box.y0 + c, box.x0 + s, box.y1 - c, w, h);
    AppendRect(out, box.x1 - s, box.y0 + c, box.x1, box.y1 - c, w, h);
    const float inner = c - s;
    for (const Corner& corner : Corners(box)) {
        for (int j = 0; j < kCornerSegments; ++j) {
            const auto o0 = CornerPoint(corner.cx, corner.cy, c, SegmentAngle(j), corner.angle);
            const auto o1 = CornerPoint(corner.cx, corner.cy, c, SegmentAngle(j + 1), corner.angle);
            const auto i0 = CornerPoint(corner.cx, corner.cy, inner, SegmentAngle(j), corner.angle);
            const auto i1 = CornerPoint(corner.cx, corner.cy, inner, SegmentAngle(j + 1), corner.angle);
            AppendTrianglePixels(out, o0[0], o0[1], o1[0], o1[1], i0[0], i0[1], w, h);
            AppendTrianglePixels(out, o1[0], o1[1], i1[0], i1[1], i0[0], i0[1], w, h);
        }
    }
    return out;
}

}  // namespace vivozezaz
