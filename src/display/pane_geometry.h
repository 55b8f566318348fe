#pragma once

// The geometry of editing a pane with the mouse, apart from any window system: which part of a pane a
// point grabs, where a drag from there puts the pane, and whether a point lies on it.

#include <cstdint>

namespace vivozezaz {

// The part of a pane a left-button press grabbed.
enum class DragMode : std::int32_t {
    None = 0,
    Move = 1,
    TopLeft = 2,
    TopRight = 3,
    BottomLeft = 4,
    BottomRight = 5,
    Top = 6,
    Bottom = 7,
    Left = 8,
    Right = 9,
};

// A pane's place on the desktop, in logical pixels.
struct PaneRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const PaneRect&) const = default;
};

// Width and height a drag never goes below.
inline constexpr int kMinimumDragSize = 30;

// The grab zone under a point given relative to the pane's top-left corner. Edges and corners are bands
// 5 % of the pane's size deep (no pixel minimum); corners win over edges, and the rest moves the pane.
DragMode GrabZoneAt(int width, int height, double relX, double relY);

// The pane's geometry after the pointer moved by (dx, dy) since the drag started at `start`. The deltas
// are truncated toward zero; a dragged edge stops where the size would fall below kMinimumDragSize, and
// the opposite edge stays where it was.
PaneRect DraggedGeometry(DragMode mode, const PaneRect& start, double dx, double dy);

// Left and top edges are inside the pane, right and bottom edges outside.
bool RectContains(const PaneRect& rect, double x, double y);

}  // namespace vivozezaz
