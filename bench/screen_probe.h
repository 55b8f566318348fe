#pragma once

// Reads single pixels of an X display's root window. Xlib's macros stay inside the implementation, away
// from the other headers of the benchmarks.

#include <memory>
#include <string>

namespace vivozezaz::bench {

class ScreenProbe {
public:
    explicit ScreenProbe(const std::string& display);
    ~ScreenProbe();
    ScreenProbe(const ScreenProbe&) = delete;
    ScreenProbe& operator=(const ScreenProbe&) = delete;

    // The pixel as 0xRRGGBB; 0 when it cannot be read.
    unsigned long Pixel(int x, int y);

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

}  // namespace vivozezaz::bench
