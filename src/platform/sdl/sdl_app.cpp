#include "platform/sdl/sdl_app.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vivozezaz::platform {

namespace {

// Event type used only to wake the loop; registered on first use.
std::atomic<std::uint32_t> g_wake_event_type{0};

std::uint32_t WakeEventType() {
    std::uint32_t type = g_wake_event_type.load();
    if (type == 0) {
        const std::uint32_t registered = SDL_RegisterEvents(1);
        if (registered == static_cast<std::uint32_t>(-1)) return 0;
        std::uint32_t expected = 0;
        if (!g_wake_event_type.compare_exchange_strong(expected, registered)) return expected;
        type = registered;
    }
    return type;
}

// SDL2 can only block on its event queue while a window exists; without one, SDL_WaitEventTimeout
// polls every millisecond. The loop therefore sleeps on its own signal when there is no window, and
// WakeAppLoop raises that signal as well as pushing an event.
std::mutex g_wake_mutex;
std::condition_variable g_wake_signal;
bool g_wake_pending = false;

// Sleeps up to `waitMs` or until woken. Returns the event that ended the wait, if SDL produced one.
bool WaitForWork(int waitMs, SDL_Event& event) {
    if (SDL_GL_GetCurrentWindow() != nullptr) return SDL_WaitEventTimeout(&event, waitMs) == 1;
    std::unique_lock<std::mutex> lock(g_wake_mutex);
    g_wake_signal.wait_for(lock, std::chrono::milliseconds(waitMs), [] { return g_wake_pending; });
    g_wake_pending = false;
    return false;
}

// Hands one event to the program; wake events carry nothing for it.
SDL_AppResult Dispatch(const AppCallbacks& callbacks, void* appstate, SDL_Event& event) {
    if (event.type == g_wake_event_type.load() && event.type != 0) return SDL_APP_CONTINUE;
    return callbacks.event(appstate, &event);
}

}  // namespace

void WakeAppLoop() {
    {
        std::lock_guard<std::mutex> lock(g_wake_mutex);
        g_wake_pending = true;
    }
    g_wake_signal.notify_one();
    const std::uint32_t type = WakeEventType();
    if (type == 0) return;
    SDL_Event event{};
    event.type = type;
    SDL_PushEvent(&event);
}

int RunAppCallbacks(int argc, char** argv, const AppCallbacks& callbacks) {
    WakeEventType();
    void* appstate = nullptr;
    SDL_AppResult result = callbacks.init(&appstate, argc, argv);
    while (result == SDL_APP_CONTINUE) {
        SDL_Event event;
        while (result == SDL_APP_CONTINUE && SDL_PollEvent(&event)) {
            result = Dispatch(callbacks, appstate, event);
        }
        if (result != SDL_APP_CONTINUE) break;
        result = callbacks.iterate(appstate);
        if (result != SDL_APP_CONTINUE) break;
        const int waitMs = callbacks.idleWaitMs != nullptr ? callbacks.idleWaitMs(appstate) : 0;
        if (waitMs > 0 && WaitForWork(waitMs, event)) {
            result = Dispatch(callbacks, appstate, event);
        }
    }
    callbacks.quit(appstate, result);
    SDL_Quit();
    return result == SDL_APP_SUCCESS ? 0 : 1;
}

}  // namespace vivozezaz::platform
