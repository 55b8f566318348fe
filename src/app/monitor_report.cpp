/*
 * Logs a readable description of one monitor through spdlog: its name, position, physical size,
 * mode, work area and scale. Physical millimetres are turned into inches and a diagonal. For
 * example, 600 × 340 mm gives 23.62 × 13.39 in, with a diagonal of about 27.15 in.
 */
#include "app/monitor_report.h"

#include <spdlog/spdlog.h>

#include <cmath>

namespace vivozezaz {

namespace {

constexpr double kMillimetresPerInch = 25.4;

}  // namespace

void print_monitor_info(const MonitorInfo& monitor) {
    const double widthIn = monitor.physicalWidth() / kMillimetresPerInch;
    const double heightIn = monitor.physicalHeight() / kMillimetresPerInch;
    const double diagonalIn = std::sqrt(widthIn * widthIn + heightIn * heightIn);
    // A dimension below 1 mm counts as unknown. The inch values are still computed, but they are
    // printed, and divided by, only when both dimensions are known, so the density is never
    // divided by zero.
    const bool sizeKnown = monitor.physicalWidth() >= 1 && monitor.physicalHeight() >= 1;

    spdlog::info("Monitor #{}{}", monitor.id(), monitor.isPrimary() ? " (Primary)" : "");
    spdlog::info("  Name: {}", monitor.name().empty() ? "Unknown" : monitor.name());
    spdlog::info("  Layout (virtual desktop origin): x={}, y={}", monitor.x(), monitor.y());
    if (sizeKnown) {
        spdlog::info("  Physical size: {} mm x {} mm ({:.2f} in x {:.2f} in, diagonal {:.2f} in)",
                     monitor.physicalWidth(), monitor.physicalHeight(), widthIn, heightIn, diagonalIn);
    } else {
        spdlog::info("  Physical size: {} mm x {} mm", monitor.physicalWidth(), monitor.physicalHeight());
    }
    if (monitor.modeWidth() < 1 || monitor.modeHeight() < 1) {
        spdlog::info("  Resolution: unavailable");
    } else {
        spdlog::info("  Resolution: {} x {} @ {} Hz", monitor.modeWidth(), monitor.modeHeight(),
                     monitor.refreshRate());
        if (sizeKnown) {
            // For example, 2560 pixels across 23.62 in comes to about 108.4 DPI.
            spdlog::info("  Pixel density (approx): {:.1f} x {:.1f} DPI", monitor.modeWidth() / widthIn,
                         monitor.modeHeight() / heightIn);
        }
    }
    spdlog::info("  Work area: x={}, y={}, width={}, height={}", monitor.workX(), monitor.workY(),
                 monitor.workWidth(), monitor.workHeight());
    // A scale of 1.25 is printed as x1.25 (125%).
    spdlog::info("  Magnification (content scale): x{:.2f}, y{:.2f} ({:.0f}% x {:.0f}%)", monitor.scaleX(),
                 monitor.scaleY(), monitor.scaleX() * 100.0f, monitor.scaleY() * 100.0f);
}

}  // namespace vivozezaz
