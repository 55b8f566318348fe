/*
 * Pure arithmetic for editing panes with the mouse. GrabZoneAt classifies where a press falls into
 * a DragMode. DraggedGeometry maps the rectangle the drag started from, plus the total pointer
 * movement so far, to the new geometry for that mode. RectContains hit-tests points against a
 * pane. Sums are done in 64 bits and clamped back into int range.
 */
#include "display/pane_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vivozezaz {

namespace {

// Pointer deltas are bounded by the desktop in practice; clamping keeps a wild value from overflowing
// the integer conversion or the sums below.
std::int64_t TruncatedDelta(double delta) {
    constexpr double kLimit = static_cast<double>(std::numeric_limits<int>::max());
    // The cast of a NaN to an integer would be undefined, so a NaN delta counts as no movement at
    // all.
    if (std::isnan(delta)) return 0;
    // Truncation goes toward zero, so 12.9 becomes 12 and -3.7 becomes -3.
    return static_cast<std::int64_t>(std::trunc(std::clamp(delta, -kLimit, kLimit)));
}

int ClampToInt(std::int64_t value) {
    return static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool MovesTopEdge(DragMode mode) {
    return mode == DragMode::Top || mode == DragMode::TopLeft || mode == DragMode::TopRight;
}
bool MovesBottomEdge(DragMode mode) {
    return mode == DragMode::Bottom || mode == DragMode::BottomLeft || mode == DragMode::BottomRight;
}
bool MovesLeftEdge(DragMode mode) {
    return mode == DragMode::Left || mode == DragMode::TopLeft || mode == DragMode::BottomLeft;
}
bool MovesRightEdge(DragMode mode) {
    return mode == DragMode::Right || mode == DragMode::TopRight || mode == DragMode::BottomRight;
}

}  // namespace

DragMode GrabZoneAt(int width, int height, double relX, double relY) {
    // Example: for a 200x100 pane, gx is 10 and gy is 5. A point at (3,50) is Left, (195,2) is
    // TopRight and (100,50) is Move.
    const double gx = 0.05 * width;
    const double gy = 0.05 * height;
    const bool left = relX < gx;
    const bool right = relX > width - gx;
    const bool top = relY < gy;
    const bool bottom = relY > height - gy;
    if (left && top) return DragMode::TopLeft;
    if (right && top) return DragMode::TopRight;
    if (left && bottom) return DragMode::BottomLeft;
    if (right && bottom) return DragMode::BottomRight;
    if (top) return DragMode::Top;
    if (bottom) return DragMode::Bottom;
    if (left) return DragMode::Left;
    if (right) return DragMode::Right;
    return DragMode::Move;
}

PaneRect DraggedGeometry(DragMode mode, const PaneRect& start, double dx, double dy) {
    const std::int64_t ix = TruncatedDelta(dx);
    const std::int64_t iy = TruncatedDelta(dy);
    std::int64_t x = start.x, y = start.y, w = start.width, h = start.height;
    // Only Move shifts the position by both deltas. The edge modes change x or y only when they
    // drag the left or top edge.
    if (mode == DragMode::Move) {
        x += ix;
        y += iy;
    }
    if (MovesTopEdge(mode)) {
        // Example: with y 100, height 200 and dy +190, h becomes max(30,10) = 30 and y becomes
        // 270. The bottom edge therefore stays at 300.
        h = std::max<std::int64_t>(kMinimumDragSize, start.height - iy);
        y = static_cast<std::int64_t>(start.y) + start.height - h;
    }
    if (MovesBottomEdge(mode)) h = std::max<std::int64_t>(kMinimumDragSize, start.height + iy);
    if (MovesLeftEdge(mode)) {
        w = std::max<std::int64_t>(kMinimumDragSize, start.width - ix);
        x = static_cast<std::int64_t>(start.x) + start.width - w;
    }
    if (MovesRightEdge(mode)) w = std::max<std::int64_t>(kMinimumDragSize, start.width + ix);
    // Position sums can leave the int range near its limits, so each field is clamped rather than
    // wrapped.
    return {ClampToInt(x), ClampToInt(y), ClampToInt(w), ClampToInt(h)};
}

bool RectContains(const PaneRect& rect, double x, double y) {
    // The far edges are computed in double, so x + width cannot overflow int.
    const double right = static_cast<double>(rect.x) + rect.width;
    const double bottom = static_cast<double>(rect.y) + rect.height;
    return rect.x <= x && x < right && rect.y <= y && y < bottom;
}

}  // namespace vivozezaz
