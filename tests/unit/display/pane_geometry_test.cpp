/*
 * Table tests for the pure pane geometry functions. GrabZoneAt maps a point in a pane to a drag
 * mode using edge bands. DraggedGeometry applies a drag offset to the rectangle recorded at the
 * press, by mode, with a minimum size of 30. RectContains treats a rectangle as half-open.
 */
#include "display/pane_geometry.h"

#include <gtest/gtest.h>

namespace vivozezaz {
namespace {

TEST(PaneGeometry, GrabZonesOfA400By300Pane) {
    // Bands are 20 pixels wide at the sides (5 % of 400) and 15 pixels high at top and bottom.
    struct Row {
        double x, y;
        DragMode expected;
    };
    // The right band starts at 400 − 20 = 380, and the limit itself belongs to the middle, so 380
    // is Move and 380.1 is Right.
    const Row rows[] = {
        {10, 10, DragMode::TopLeft},
        {395, 10, DragMode::TopRight},
        {10, 290, DragMode::BottomLeft},
        {395, 290, DragMode::BottomRight},
        {200, 10, DragMode::Top},
        {200, 290, DragMode::Bottom},
        {10, 150, DragMode::Left},
        {395, 150, DragMode::Right},
        {200, 150, DragMode::Move},
        // Band limits: strictly inside the 5 % band counts, the limit itself does not.
        {19.9, 150, DragMode::Left},
        {20, 150, DragMode::Move},
        {380, 150, DragMode::Move},
        {380.1, 150, DragMode::Right},
        {200, 14.9, DragMode::Top},
        {200, 15, DragMode::Move},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(GrabZoneAt(400, 300, row.x, row.y), row.expected) << row.x << "," << row.y;
    }
}

TEST(PaneGeometry, DragsStartFromTheRecordedGeometry) {
    // Every row starts from this same rectangle, as each drag does from its recorded start.
    const PaneRect start{100, 100, 400, 300};
    struct Row {
        const char* name;
        DragMode mode;
        double dx, dy;
        PaneRect expected;
    };
    // The offset is truncated toward zero before it is added: −9.9 becomes −9, giving 91, not 90.
    // Pulling the top edge down by 280 would leave a height of 20, so the height stays at 30 and y
    // = 400 − 30 = 370.
    const Row rows[] = {
        {"move", DragMode::Move, 25, -40, {125, 60, 400, 300}},
        {"move truncates toward zero", DragMode::Move, 9.9, -9.9, {109, 91, 400, 300}},
        {"top edge down past the minimum keeps the bottom edge", DragMode::Top, 0, 280, {100, 370, 400, 30}},
        {"top edge up grows", DragMode::Top, 0, -50, {100, 50, 400, 350}},
        {"bottom edge", DragMode::Bottom, 0, 20, {100, 100, 400, 320}},
        {"bottom edge stops at the minimum", DragMode::Bottom, 0, -1000, {100, 100, 400, 30}},
        {"left edge right past the minimum keeps the right edge",
         DragMode::Left,
         500,
         0,
         {470, 100, 30, 300}},
        {"right edge", DragMode::Right, -100, 7, {100, 100, 300, 300}},
        {"top-left corner", DragMode::TopLeft, 10, 10, {110, 110, 390, 290}},
        {"top-right corner", DragMode::TopRight, 10, 10, {100, 110, 410, 290}},
        {"bottom-left corner", DragMode::BottomLeft, 10, 10, {110, 100, 390, 310}},
        {"bottom-right corner", DragMode::BottomRight, -10, -10, {100, 100, 390, 290}},
        {"no drag changes nothing", DragMode::None, 50, 50, {100, 100, 400, 300}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(DraggedGeometry(row.mode, start, row.dx, row.dy), row.expected) << row.name;
    }
}

TEST(PaneGeometry, ContainsLeftAndTopEdgesButNotRightAndBottom) {
    // The rectangle covers x from −50 up to 50 and y from 20 up to 60. The points x = 50 and y =
    // 60 fall outside.
    const PaneRect rect{-50, 20, 100, 40};
    struct Row {
        double x, y;
        bool inside;
    };
    const Row rows[] = {
        {-50, 20, true},      {49.999, 59.999, true}, {50, 30, false}, {0, 60, false},
        {-50.001, 30, false}, {0, 19.999, false},     {0, 40, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(RectContains(rect, row.x, row.y), row.inside) << row.x << "," << row.y;
}

}  // namespace
}  // namespace vivozezaz
