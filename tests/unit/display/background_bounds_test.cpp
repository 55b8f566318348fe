/*
 * Table tests for ComputeDesktopBounds, which merges the usable monitor rectangles into one box
 * over the whole desktop and logs each monitor it takes or skips. Further tests cover the empty
 * and out-of-range cases, and CreateBackgroundWindow with no monitors.
 */
#include <gtest/gtest.h>

#include "display/background_window.h"
#include "support/log_capture.h"

namespace vivozezaz {
namespace {

using spdlog::level::err;
using spdlog::level::info;
using spdlog::level::warn;

// Builds a monitor from its logical bounds and its display mode at 60 Hz. The bounds may be zero
// so that the fallback to the mode size can be tested.
MonitorInfo Monitor(int id, int x, int y, int width, int height, int modeWidth, int modeHeight) {
    MonitorInfo monitor;
    monitor.setId(id);
    monitor.setBounds(x, y, width, height);
    monitor.setMode(modeWidth, modeHeight, 60);
    return monitor;
}

TEST(DesktopBounds, CoversEveryMonitorWithAUsableSize) {
    struct Row {
        const char* name;
        std::vector<MonitorInfo> monitors;
        DesktopBounds expected;
    };
    // The box is the bounding rectangle. For example, x runs from −1920 to 1920 (3840 wide) and y
    // from −200 to 1080 (1280 high). Gaps between monitors fall inside the box, and a monitor
    // without usable bounds takes its size from its mode.
    const Row rows[] = {
        {"side by side",
         {Monitor(1, 0, 0, 1920, 1080, 1920, 1080), Monitor(2, 1920, 0, 1280, 1024, 1280, 1024)},
         {0, 0, 3200, 1080}},
        {"left of and above the primary",
         {Monitor(1, 0, 0, 1920, 1080, 1920, 1080), Monitor(2, -1920, -200, 1920, 1080, 1920, 1080)},
         {-1920, -200, 3840, 1280}},
        {"gap between monitors is covered",
         {Monitor(1, 0, 0, 800, 600, 800, 600), Monitor(2, 1000, 700, 800, 600, 800, 600)},
         {0, 0, 1800, 1300}},
        {"bounds missing, mode used", {Monitor(1, 10, 20, 0, 0, 1920, 1080)}, {10, 20, 1920, 1080}},
        {"unusable monitor first is skipped",
         {Monitor(1, -5000, -5000, 0, 0, 0, 0), Monitor(2, 0, 0, 640, 480, 640, 480)},
         {0, 0, 640, 480}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ComputeDesktopBounds(row.monitors), row.expected) << row.name;
    }
}

TEST(DesktopBounds, ReportsEachMonitorTakenOrSkipped) {
    test::LogCapture log;
    // Monitor 3 takes width 1920 from its mode and height 1080 from its bounds, so each side falls
    // back on its own. Monitor 4 has no width in either source and is skipped.
    ComputeDesktopBounds({Monitor(3, -1920, 0, 0, 1080, 1920, 0), Monitor(4, 0, 0, 0, 0, 0, 768)});
    EXPECT_EQ(log.Lines(),
              (std::vector<test::LogLine>{
                  {info, "Background: monitor 3 at (-1920,0) logical size 1920x1080"},
                  {warn, "Background: skipping monitor 4 — no valid dimensions (bounds 0x0, mode 0x768)"},
              }));
}

TEST(DesktopBounds, NothingToCover) {
    {
        test::LogCapture log;
        // An empty list gives an empty result with no log line. The error appears only when
        // monitors were given and none of them was usable.
        EXPECT_FALSE(ComputeDesktopBounds({}));
        EXPECT_TRUE(log.Lines().empty());
        // Without a box no window is even attempted: the all-zero record comes back.
        const BackgroundWindow none = CreateBackgroundWindow({});
        EXPECT_EQ(none.window, nullptr);
        EXPECT_EQ(none.glContext, nullptr);
        EXPECT_EQ(none.originX, 0);
        EXPECT_TRUE(log.Lines().empty());
    }
    {
        test::LogCapture log;
        // A negative width (−1) counts as invalid, just like zero.
        EXPECT_FALSE(ComputeDesktopBounds({Monitor(1, 0, 0, 0, 0, 0, 0), Monitor(2, 5, 5, -1, 10, 0, 10)}));
        EXPECT_EQ(
            log.Lines(),
            (std::vector<test::LogLine>{
                {warn, "Background: skipping monitor 1 — no valid dimensions (bounds 0x0, mode 0x0)"},
                {warn, "Background: skipping monitor 2 — no valid dimensions (bounds -1x10, mode 0x10)"},
                {err, "Background: no monitors with valid dimensions"},
            }));
    }
}

TEST(DesktopBounds, BoxBeyondTheCoordinateRangeIsRefused) {
    test::LogCapture log;
    // The box would span from −2000000000 to 2000001920, which is 4000001920 wide. That is beyond
    // the int range of 2147483647, so it is refused.
    EXPECT_FALSE(ComputeDesktopBounds({Monitor(1, -2000000000, 0, 1920, 1080, 1920, 1080),
                                       Monitor(2, 2000000000, 0, 1920, 1080, 1920, 1080)}));
    EXPECT_TRUE(log.Contains(err, "Background: degenerate viewport 4000001920x1080"));
}

}  // namespace
}  // namespace vivozezaz
