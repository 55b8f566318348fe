#include <SDL.h>

#include "platform/displays.h"

namespace vivozezaz::platform {

namespace {

// Desktop DPI of 96 means a content scale of 1.0.
constexpr float kReferenceDpi = 96.0f;

}  // namespace

std::vector<MonitorInfo> ListDisplays() {
    std::vector<MonitorInfo> monitors;
    const int count = SDL_GetNumVideoDisplays();
    for (int index = 0; index < count; ++index) {
        MonitorInfo info;
        // Display ids are never 0, so they are the display index plus one. SDL2 lists the primary
        // display first.
        info.setId(index + 1);
        info.setPrimary(index == 0);
        if (const char* name = SDL_GetDisplayName(index)) info.setName(name);
        SDL_Rect rect{};
        if (SDL_GetDisplayBounds(index, &rect) == 0) info.setBounds(rect.x, rect.y, rect.w, rect.h);
        if (SDL_GetDisplayUsableBounds(index, &rect) == 0) info.setWorkArea(rect.x, rect.y, rect.w, rect.h);
        SDL_DisplayMode mode{};
        if (SDL_GetCurrentDisplayMode(index, &mode) == 0) info.setMode(mode.w, mode.h, mode.refresh_rate);
        float horizontalDpi = 0.0f;
        if (SDL_GetDisplayDPI(index, nullptr, &horizontalDpi, nullptr) == 0 && horizontalDpi > 0.0f) {
            const float scale = horizontalDpi / kReferenceDpi;
            info.setScale(scale, scale);
        } else {
            info.setScale(0.0f, 0.0f);
        }
        monitors.push_back(std::move(info));
    }
    return monitors;
}

}  // namespace vivozezaz::platform
