/*
 * Builds the one borderless OpenGL window that covers the union of all monitors, and handles
 * clearing and presenting it for each frame. ComputeDesktopBounds turns the monitor rectangles
 * into a single box. CreateBackgroundWindow then creates the window, its context and its GLES2
 * function table in that order, and undoes whatever already exists when a later step fails.
 * PrepareBackground and SwapBackground bracket each frame's drawing, and DestroyBackgroundWindow
 * releases the context before the window. The record returned by CreateBackgroundWindow is the
 * only state these functions share, and a null window in it makes Prepare and Swap do nothing.
 */
#include "display/background_window.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <limits>

namespace vivozezaz {

namespace {

constexpr const char* kWindowTitle = "VIVOzezaz";

// The window's GL functions come from whatever context the driver gave; glad reads them through SDL.
GLADapiproc LoadGlFunction(const char* name) {
    return reinterpret_cast<GLADapiproc>(SDL_GL_GetProcAddress(name));
}

}  // namespace

std::optional<DesktopBounds> ComputeDesktopBounds(const std::vector<MonitorInfo>& monitors) {
    if (monitors.empty()) return std::nullopt;
    // 64-bit sums: a monitor's right edge can lie beyond what an int holds.
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
    // The box is seeded from the first usable monitor rather than from the zero start values.
    // Otherwise monitors lying wholly at negative or wholly at positive coordinates would wrongly
    // stretch the box to the origin.
    bool any = false;
    for (const MonitorInfo& monitor : monitors) {
        // A monitor whose bounds are zero or negative counts with its mode size instead. For
        // example, bounds of 0x0 with a 2560x1440 mode count as 2560x1440 at the monitor's x and
        // y.
        const int width = monitor.width() > 0 ? monitor.width() : monitor.modeWidth();
        const int height = monitor.height() > 0 ? monitor.height() : monitor.modeHeight();
        if (width <= 0 || height <= 0) {
            spdlog::warn("Background: skipping monitor {} — no valid dimensions (bounds {}x{}, mode {}x{})",
                         monitor.id(), monitor.width(), monitor.height(), monitor.modeWidth(),
                         monitor.modeHeight());
            continue;
        }
        // Right and bottom edges are exclusive: a monitor at x 1920 that is 1920 wide gives a
        // right edge of 3840.
        const std::int64_t monitorRight = static_cast<std::int64_t>(monitor.x()) + width;
        const std::int64_t monitorBottom = static_cast<std::int64_t>(monitor.y()) + height;
        if (!any) {
            left = monitor.x();
            top = monitor.y();
            right = monitorRight;
            bottom = monitorBottom;
            any = true;
        } else {
            left = std::min<std::int64_t>(left, monitor.x());
            top = std::min<std::int64_t>(top, monitor.y());
            right = std::max(right, monitorRight);
            bottom = std::max(bottom, monitorBottom);
        }
        spdlog::info("Background: monitor {} at ({},{}) logical size {}x{}", monitor.id(), monitor.x(),
                     monitor.y(), width, height);
    }
    if (!any) {
        spdlog::error("Background: no monitors with valid dimensions");
        return std::nullopt;
    }
    // Example: monitors at (0,0) sized 1920x1080 and at (1920,-200) sized 2560x1440 give left 0,
    // top -200, right 4480 and bottom 1240. The result is a 4480x1440 box at (0,-200).
    const std::int64_t width = right - left;
    const std::int64_t height = bottom - top;
    constexpr std::int64_t kMaxExtent = std::numeric_limits<int>::max();
    // Left and top already came from ints, so bounding width and height by the int maximum is
    // enough to make the four casts below keep their values.
    if (width < 1 || height < 1 || width > kMaxExtent || height > kMaxExtent) {
        spdlog::error("Background: degenerate viewport {}x{}", width, height);
        return std::nullopt;
    }
    return DesktopBounds{static_cast<int>(left), static_cast<int>(top), static_cast<int>(width),
                         static_cast<int>(height)};
}

BackgroundWindow CreateBackgroundWindow(const std::vector<MonitorInfo>& monitors) {
    const std::optional<DesktopBounds> bounds = ComputeDesktopBounds(monitors);
    if (!bounds) return {};

    // Not resizable, not hidden, not always on top: keeping it above other windows is the shell's call.
    SDL_Window* window = SDL_CreateWindow(kWindowTitle, bounds->left, bounds->top, bounds->width,
                                          bounds->height, SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS);
    if (window == nullptr) {
        spdlog::error("Background: SDL_CreateWindow failed: {}", SDL_GetError());
        return {};
    }
    // The context is made after the window. On every failure path below it is deleted before the
    // window, so no half-built record is returned.
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        spdlog::error("Background: SDL_GL_CreateContext failed: {}", SDL_GetError());
        SDL_DestroyWindow(window);
        return {};
    }
    // The context is made current before glad loads, so the function pointers are fetched while
    // this window's context is current. Swap interval 0 keeps SwapBackground from waiting for the
    // display's refresh.
    SDL_GL_MakeCurrent(window, context);
    SDL_GL_SetSwapInterval(0);

    BackgroundWindow background;
    if (gladLoadGLES2Context(&background.gl, LoadGlFunction) == 0) {
        spdlog::error("Background: gladLoadGLES2Context failed");
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        return {};
    }
    // The handles go into the record only after all three steps have succeeded, so an early return
    // always yields the empty record.
    background.window = window;
    background.glContext = context;
    // The origin is the box's top-left corner and can be negative, as in the -200 of the example
    // above.
    background.originX = bounds->left;
    background.originY = bounds->top;

    // The panes take "+" and "-" as typed text, so text input must be on while the window is shown.
    SDL_StartTextInput();

    spdlog::info("Background: window at ({},{}) size {}x{} covering {} monitor(s)", bounds->left, bounds->top,
                 bounds->width, bounds->height, monitors.size());
    return background;
}

void PrepareBackground(BackgroundWindow* background) {
    if (background == nullptr || background->window == nullptr) return;
    // The context is made current again on every frame, so the clear lands in this window even if
    // another context was made current since creation.
    SDL_GL_MakeCurrent(background->window, background->glContext);
    background->gl.ClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    background->gl.Clear(GL_COLOR_BUFFER_BIT);
}

void SwapBackground(BackgroundWindow* background) {
    if (background == nullptr || background->window == nullptr) return;
    SDL_GL_SwapWindow(background->window);
}

void DestroyBackgroundWindow(BackgroundWindow* background) {
    if (background == nullptr) return;
    // The context is released before the window that owns its surface. Each field is nulled, so a
    // second call skips it.
    if (background->glContext != nullptr) {
        SDL_GL_DeleteContext(background->glContext);
        background->glContext = nullptr;
    }
    if (background->window != nullptr) {
        SDL_DestroyWindow(background->window);
        background->window = nullptr;
    }
}

}  // namespace vivozezaz
