/*
 * Tests for WindowSpec, one window entry with a screen type, position, size, border, optional SD
 * page and a screen-only flag. Header, subheader and title are rebuilt from the type and the two
 * options: the page shows only for types that support pages, and the screen-only choice only for
 * types that offer it. Keyboard actions add a delta that stops at the int limits and keeps width
 * and height at 30 or more and the border at 0 or more.
 */
#include "config/window_spec.h"

#include <gtest/gtest.h>

#include <climits>

namespace vivozezaz {
namespace {

using SdPage = ScreenType::SdPage;

// Fixed geometry, so only the type and the options vary.
WindowSpec Make(int typeIndex, std::optional<SdPage> page = std::nullopt, bool screenOnly = false) {
    return WindowSpec(ScreenType::ForIndex(typeIndex), 0, 0, 100, 100, 0, page, screenOnly);
}

TEST(WindowSpec, LabelsFollowTypeAndOptions) {
    struct Row {
        WindowSpec spec;
        const char* header;
        const char* subheader;
        const char* title;
    };
    const Row rows[] = {
        {Make(0), "Left PFD", "", "Left PFD"},
        {Make(5, SdPage::ENGINE), "SD", "Engine", "SD (Engine)"},
        {Make(5, SdPage::AS_IN_XPLANE), "SD", "As in X-Plane", "SD (As in X-Plane)"},
        {Make(5), "SD", "", "SD"},
        {Make(5, static_cast<SdPage>(13)), "SD", "", "SD ()"},
        {Make(6, std::nullopt, true), "MCDU 1", "Screen content", "MCDU 1 (Screen content only)"},
        {Make(18, std::nullopt, false), "DDRMI", "Full device", "DDRMI (Full device)"},
        // Options a type does not offer leave its labels alone.
        {Make(0, SdPage::ENGINE, true), "Left PFD", "", "Left PFD"},
        {Make(-1), "", "", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.spec.getWindowHeader(), row.header) << row.title;
        EXPECT_EQ(row.spec.getWindowSubheader(), row.subheader) << row.title;
        EXPECT_EQ(row.spec.getWindowTitle(), row.title);
    }
}

TEST(WindowSpec, SettersRecomputeLabelsOnlyForTypeAndOptions) {
    WindowSpec spec = Make(5, SdPage::ENGINE);
    // Geometry setters store values as given, even a negative width, and leave the labels alone.
    spec.setX(-2000000000);
    spec.setWidth(-5);
    EXPECT_EQ(spec.x(), -2000000000);
    EXPECT_EQ(spec.width(), -5);
    EXPECT_EQ(spec.getWindowTitle(), "SD (Engine)");

    spec.setSdPage(std::nullopt);
    EXPECT_EQ(spec.getWindowTitle(), "SD");
    EXPECT_EQ(spec.getWindowSubheader(), "");

    // A screen-only type with the flag off shows "Full device".
    spec.setScreenType(ScreenType::ForIndex(7));
    EXPECT_EQ(spec.getWindowTitle(), "MCDU 2 (Full device)");
    spec.setScreenOnly(true);
    EXPECT_EQ(spec.getWindowTitle(), "MCDU 2 (Screen content only)");

    spec.setScreenType(nullptr);
    EXPECT_EQ(spec.getWindowTitle(), "");
    EXPECT_EQ(spec.getWindowHeader(), "");
    EXPECT_EQ(spec.getWindowSubheader(), "");
}

TEST(WindowSpec, KeyboardActionsClampSizeAndBorderOnly) {
    struct Row {
        WindowSpec::KeyboardAction action;
        int start;
        int delta;
        int expected;
    };
    const Row rows[] = {
        {WindowSpec::MOVE_X, 5, -10, -5},
        {WindowSpec::MOVE_Y, 0, -10, -10},
        {WindowSpec::RESIZE_WIDTH, 35, -10, 30},
        {WindowSpec::RESIZE_WIDTH, 25, 1, 30},
        {WindowSpec::RESIZE_WIDTH, 30, 0, 30},
        {WindowSpec::RESIZE_HEIGHT, 100, 10, 110},
        {WindowSpec::RESIZE_HEIGHT, 31, -1, 30},
        {WindowSpec::ADJUST_BORDER, 0, -1, 0},
        {WindowSpec::ADJUST_BORDER, 3, -1, 2},
        // Steps never wrap a value around the integer range.
        {WindowSpec::MOVE_X, INT_MAX, 10, INT_MAX},
        {WindowSpec::MOVE_Y, INT_MIN, -10, INT_MIN},
        {WindowSpec::RESIZE_WIDTH, INT_MAX, 1, INT_MAX},
    };
    for (const Row& row : rows) {
        WindowSpec spec = Make(0);
        spec.setX(row.start);
        spec.setY(row.start);
        spec.setWidth(row.start);
        spec.setHeight(row.start);
        spec.setBorder(row.start);
        spec.applyKeyboardAction(row.action, row.delta);
        const int values[] = {spec.x(), spec.y(), spec.width(), spec.height(), spec.border()};
        for (int field = 0; field < 5; ++field) {
            // Relies on the action values 0 to 4 matching the x, y, width, height, border order of
            // values; every other field must keep its start value.
            const int want = field == static_cast<int>(row.action) ? row.expected : row.start;
            EXPECT_EQ(values[field], want) << "action " << row.action << " field " << field;
        }
    }
}

TEST(WindowSpec, UnknownKeyboardActionChangesNothing) {
    WindowSpec spec(ScreenType::ForIndex(0), 1, 2, 300, 400, 5, std::nullopt, false);
    // Values outside 0 to 4 change nothing.
    spec.applyKeyboardAction(static_cast<WindowSpec::KeyboardAction>(5), 10);
    spec.applyKeyboardAction(static_cast<WindowSpec::KeyboardAction>(-1), 10);
    EXPECT_EQ(spec.x(), 1);
    EXPECT_EQ(spec.y(), 2);
    EXPECT_EQ(spec.width(), 300);
    EXPECT_EQ(spec.height(), 400);
    EXPECT_EQ(spec.border(), 5);
}

}  // namespace
}  // namespace vivozezaz
