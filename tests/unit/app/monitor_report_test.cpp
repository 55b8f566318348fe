/*
 * Checks, line by line, the text print_monitor_info logs for one monitor. The helper places every
 * monitor at x=-1920 with a work area 40 pixels shorter than its mode. A known physical size and
 * mode add inch, diagonal and DPI figures. A zero size drops the density line, and a zero mode
 * width prints the resolution as unavailable.
 */
#include "app/monitor_report.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"

namespace vivozezaz {
namespace {

MonitorInfo Monitor(int id, bool primary, int mmW, int mmH, int modeW, int modeH, float scale) {
    MonitorInfo m;
    m.setId(id);
    m.setPrimary(primary);
    m.setBounds(-1920, 0, modeW, modeH);
    m.setWorkArea(-1920, 0, modeW, modeH - 40);
    m.setPhysicalSize(mmW, mmH);
    m.setMode(modeW, modeH, 60);
    m.setScale(scale, scale);
    return m;
}

TEST(MonitorReport, KnownSizeAndMode) {
    test::LogCapture log;
    // 527 mm is 20.75 in, and 2560 pixels across that gives about 123.4 DPI; 296 mm is 11.65 in,
    // and 1440 pixels gives about 123.6. The diagonal is the square root of 20.75² + 11.65², which
    // is 23.80 in.
    MonitorInfo m = Monitor(1, true, 527, 296, 2560, 1440, 1.25f);
    m.setName("DP-1");
    print_monitor_info(m);
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{
                               "Monitor #1 (Primary)",
                               "  Name: DP-1",
                               "  Layout (virtual desktop origin): x=-1920, y=0",
                               "  Physical size: 527 mm x 296 mm (20.75 in x 11.65 in, diagonal 23.80 in)",
                               "  Resolution: 2560 x 1440 @ 60 Hz",
                               "  Pixel density (approx): 123.4 x 123.6 DPI",
                               "  Work area: x=-1920, y=0, width=2560, height=1400",
                               "  Magnification (content scale): x1.25, y1.25 (125% x 125%)",
                           }));
}

TEST(MonitorReport, UnknownSizeOrMode) {
    test::LogCapture log;
    print_monitor_info(Monitor(2, false, 0, 0, 1920, 1080, 1.0f));
    const auto unknownSize = log.Texts();
    EXPECT_EQ(unknownSize[0], "Monitor #2");
    EXPECT_EQ(unknownSize[1], "  Name: Unknown");
    EXPECT_EQ(unknownSize[3], "  Physical size: 0 mm x 0 mm");
    EXPECT_EQ(unknownSize[4], "  Resolution: 1920 x 1080 @ 60 Hz");
    // Without the density line, the work area moves up to index 5.
    EXPECT_EQ(unknownSize[5].rfind("  Work area:", 0), 0u);  // no density line

    log.Clear();
    print_monitor_info(Monitor(3, false, 527, 296, 0, 1080, 0.0f));
    const auto unknownMode = log.Texts();
    EXPECT_EQ(unknownMode[4], "  Resolution: unavailable");
    EXPECT_EQ(unknownMode[5].rfind("  Work area:", 0), 0u);
    // A zero scale is printed as it is, as 0%, with no fallback.
    EXPECT_EQ(unknownMode[6], "  Magnification (content scale): x0.00, y0.00 (0% x 0%)");
}

}  // namespace
}  // namespace vivozezaz
