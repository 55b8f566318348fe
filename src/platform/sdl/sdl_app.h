#pragma once

// The application-callback model on top of SDL2: the program supplies four callbacks with the names
// and results of SDL's callback entry, and RunAppCallbacks drives them from its own main loop.

#include <SDL.h>

#include <cstdint>

enum SDL_AppResult : int {
    SDL_APP_CONTINUE = 0,
    SDL_APP_SUCCESS = 1,
    SDL_APP_FAILURE = 2,
};

// SDL3's names for the SDL2 events the program handles.
inline constexpr std::uint32_t SDL_EVENT_QUIT = SDL_QUIT;
inline constexpr std::uint32_t SDL_EVENT_KEY_DOWN = SDL_KEYDOWN;
inline constexpr std::uint32_t SDL_EVENT_KEY_UP = SDL_KEYUP;
inline constexpr std::uint32_t SDL_EVENT_TEXT_INPUT = SDL_TEXTINPUT;
inline constexpr std::uint32_t SDL_EVENT_MOUSE_MOTION = SDL_MOUSEMOTION;
inline constexpr std::uint32_t SDL_EVENT_MOUSE_BUTTON_DOWN = SDL_MOUSEBUTTONDOWN;
inline constexpr std::uint32_t SDL_EVENT_MOUSE_BUTTON_UP = SDL_MOUSEBUTTONUP;
inline constexpr std::uint32_t SDL_EVENT_USER = SDL_USEREVENT;

namespace vivozezaz::platform {

struct AppCallbacks {
    SDL_AppResult (*init)(void** appstate, int argc, char** argv) = nullptr;
    SDL_AppResult (*iterate)(void* appstate) = nullptr;
    SDL_AppResult (*event)(void* appstate, SDL_Event* event) = nullptr;
    void (*quit)(void* appstate, SDL_AppResult result) = nullptr;
    // How long the loop may sleep on the event queue after a frame: 0 runs the next frame at once, a
    // positive value sleeps up to that many milliseconds unless an event arrives first. Optional; when
    // absent frames follow each other without waiting.
    int (*idleWaitMs)(void* appstate) = nullptr;
};

// Runs init, then frames (events first, then iterate) until a callback returns something other than
// SDL_APP_CONTINUE, then quit. The result is the process exit status: 0 after SDL_APP_SUCCESS, 1 after
// SDL_APP_FAILURE. SDL itself is shut down after quit.
int RunAppCallbacks(int argc, char** argv, const AppCallbacks& callbacks);

// Wakes a loop sleeping on the event queue; callable from any thread.
void WakeAppLoop();

}  // namespace vivozezaz::platform
