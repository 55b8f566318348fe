#pragma once

// The fields of SDL2's input events that the panes and the shell read, behind names of our own, so
// that a move to another SDL version changes only this folder. Mouse positions are in the coordinates
// the event carries (window coordinates from SDL, desktop coordinates after the shell converted them).

#include <optional>

#include "platform/sdl/sdl_app.h"

namespace vivozezaz::platform {

inline SDL_Keycode KeyOf(const SDL_Event& event) { return event.key.keysym.sym; }
inline bool IsKeyRepeat(const SDL_Event& event) { return event.key.repeat != 0; }
inline bool IsShiftDown(const SDL_Event& event) { return (event.key.keysym.mod & KMOD_SHIFT) != 0; }
inline bool IsCtrlDown(const SDL_Event& event) { return (event.key.keysym.mod & KMOD_CTRL) != 0; }
inline const char* TextOf(const SDL_Event& event) { return event.text.text; }
inline bool IsLeftButton(const SDL_Event& event) { return event.button.button == SDL_BUTTON_LEFT; }

struct MousePosition {
    double x;
    double y;
};

// The position of a mouse-motion or mouse-button event; nothing for other events.
inline std::optional<MousePosition> MousePositionOf(const SDL_Event& event) {
    if (event.type == SDL_EVENT_MOUSE_MOTION)
        return MousePosition{double(event.motion.x), double(event.motion.y)};
    if (event.type == SDL_EVENT_MOUSE_BUTTON_DOWN || event.type == SDL_EVENT_MOUSE_BUTTON_UP) {
        return MousePosition{double(event.button.x), double(event.button.y)};
    }
    return std::nullopt;
}

// Moves a mouse-motion or mouse-button event's position by whole pixels (SDL2 positions are integers).
inline void OffsetMousePosition(SDL_Event& event, int dx, int dy) {
    if (event.type == SDL_EVENT_MOUSE_MOTION) {
        event.motion.x += dx;
        event.motion.y += dy;
    } else if (event.type == SDL_EVENT_MOUSE_BUTTON_DOWN || event.type == SDL_EVENT_MOUSE_BUTTON_UP) {
        event.button.x += dx;
        event.button.y += dy;
    }
}

// The drawable size of the window whose GL context is current; 0 x 0 when there is none.
inline void CurrentDrawableSize(int& width, int& height) {
    width = 0;
    height = 0;
    if (SDL_Window* window = SDL_GL_GetCurrentWindow()) SDL_GL_GetDrawableSize(window, &width, &height);
}

// Keeps a window above all others or lets it go back among them; does not activate it.
inline void SetWindowTopmost(SDL_Window* window, bool topmost) {
    SDL_SetWindowAlwaysOnTop(window, topmost ? SDL_TRUE : SDL_FALSE);
}

}  // namespace vivozezaz::platform
