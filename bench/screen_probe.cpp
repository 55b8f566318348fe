/*
 * Each ScreenProbe opens its own X connection, kept behind the hidden Connection struct and closed
 * by the destructor, and reads one pixel per call by fetching a 1x1 image of the root window.
 */
#include "screen_probe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdexcept>

namespace vivozezaz::bench {

struct ScreenProbe::Connection {
    Display* display = nullptr;
};

ScreenProbe::ScreenProbe(const std::string& display) : connection_(std::make_unique<Connection>()) {
    connection_->display = XOpenDisplay(display.c_str());
    if (connection_->display == nullptr) throw std::runtime_error("cannot open display " + display);
}

ScreenProbe::~ScreenProbe() { XCloseDisplay(connection_->display); }

unsigned long ScreenProbe::Pixel(int x, int y) {
    Display* display = connection_->display;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    // A failed read returns 0, which equals black, so frame_time's shown check counts it as the
    // pane not being there.
    if (image == nullptr) return 0;
    // The mask keeps only the low 24 bits, so bits above the colour never make equal colours
    // compare unequal.
    const unsigned long value = XGetPixel(image, 0, 0) & 0xffffff;
    XDestroyImage(image);
    return value;
}

}  // namespace vivozezaz::bench
