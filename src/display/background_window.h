#pragma once

// The one borderless window that spans the bounding box of all monitors, with its OpenGL context and
// the OpenGL ES 2.0 function table every pane draws through.

#include <glad/gles2.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "config/monitor_info.h"
#include "platform/sdl/sdl_app.h"

namespace vivozezaz {

// All fields zero (null window) stands for no window.
struct BackgroundWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext glContext = nullptr;
    GladGLES2Context gl{};
    // Desktop position of the window's top-left corner, in logical pixels.
    std::int32_t originX = 0;
    std::int32_t originY = 0;
};

// The bounding box of the monitors the window must cover.
struct DesktopBounds {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    bool operator==(const DesktopBounds&) const = default;
};

// The bounding box of every monitor with a usable size; a monitor without bounds counts with its mode
// size. Logs each monitor taken or skipped. Nothing for an empty list (silently), when no monitor has a
// usable size, or when the box does not fit the window system's coordinates.
std::optional<DesktopBounds> ComputeDesktopBounds(const std::vector<MonitorInfo>& monitors);

// Creates the window over all monitors, its context (current, no vertical sync) and its function
// table. The all-zero record when anything fails; the failure is logged.
BackgroundWindow CreateBackgroundWindow(const std::vector<MonitorInfo>& monitors);

// Makes the context current and clears the colour buffer to opaque red. Nothing without a window.
void PrepareBackground(BackgroundWindow* background);

// Presents the frame. Nothing without a window.
void SwapBackground(BackgroundWindow* background);

// Destroys the context and the window; harmless when called again. The table and origin stay.
void DestroyBackgroundWindow(BackgroundWindow* background);

}  // namespace vivozezaz
