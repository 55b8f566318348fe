// One frame of the main loop and the routing of SDL events, both on the main thread.

#include <spdlog/spdlog.h>

#include <algorithm>
#include <memory>
#include <shared_mutex>
#include <vector>

#include "app/app_callbacks.h"
#include "app/app_state.h"
#include "app/pane_rebuild.h"
#include "app/startup_config.h"
#include "platform/sdl/sdl_input.h"

using vivozezaz::AppState;
using vivozezaz::ConnectionEventRecord;
using vivozezaz::QDA_Window;
using vivozezaz::VIVOzezazState;
using Event = VIVOzezazState::WebSocketConnectionEvent;
using Origin = VIVOzezazState::StateChangeOrigin;

namespace {

// With nothing to do the loop sleeps, but never longer than this, so a quit requested from another
// thread or a signal is still seen promptly.
constexpr int kIdleWaitMs = 100;
constexpr std::chrono::seconds kRaisePeriod{5};

bool IsControllerMode(const AppState* app) {
    return app->state->operationMode() == VIVOzezazState::OperationMode::CONTROLLER;
}

// The first browser session of controller mode: the layout is read afresh from the display program's
// folder and the window, renderer and panes come up.
void ShowControllerUi(AppState* app) {
    spdlog::info("First connection - initializing background and renderer");
    vivozezaz::LoadStartupConfig(*app->state, app->controller);
    app->background = vivozezaz::CreateBackgroundWindow(app->state->monitors());
    if (app->background.window == nullptr) {
        spdlog::error("Failed to create background window");
    } else if (QDA_Window::InitializeRenderer(app->background.gl)) {
        spdlog::info("Controller mode background and renderer initialized");
        app->pendingChange.store(static_cast<std::int32_t>(Origin::STRUCTURE));
        app->redrawPending = true;
    } else {
        spdlog::error("Failed to initialize GLES2 renderer in controller mode");
    }
    // The layout was replaced whatever became of the window, so every browser learns of it.
    if (app->apiHandler) app->apiHandler->BroadcastStateMessagePublic();
}

// Takes the window, renderer and panes down after the last browser session of controller mode closed.
// The layout in the shared state stays as it is.
void HideControllerUi(AppState* app) {
    spdlog::info("Hiding UI - destroying panes until next connection");
    for (QDA_Window& pane : app->panes) pane.Destroy();
    app->panes.clear();
    SDL_GL_MakeCurrent(app->background.window, app->background.glContext);
    QDA_Window::ShutdownRenderer();
    vivozezaz::DestroyBackgroundWindow(&app->background);
}

// Brings the panes up to date after remote edits: in place when the list kept its length, else rebuilt.
SDL_AppResult ApplyRemoteChange(AppState* app) {
    std::vector<vivozezaz::WindowSpec> specs;
    {
        std::shared_lock lock(app->state->mutex());
        specs = app->state->config().windowSpecs();
    }
    if (specs.size() != app->panes.size()) return vivozezaz::RebuildPanes(app);
    for (std::size_t i = 0; i < specs.size(); ++i) app->panes[i].UpdateGeometry(specs[i]);
    return SDL_APP_CONTINUE;
}

void DrawFrame(AppState* app) {
    vivozezaz::BackgroundWindow& background = app->background;
    vivozezaz::PrepareBackground(&background);
    for (QDA_Window& pane : app->panes) pane.RenderPane(background.originX, background.originY);
    vivozezaz::SwapBackground(&background);
}

// After a restart of the display program the window stays above it for a while, then lets go.
void UpdateTopmostPeriod(AppState* app) {
    if (std::chrono::steady_clock::now() < app->raiseUntil) {
        vivozezaz::platform::SetWindowTopmost(app->background.window, true);
        return;
    }
    vivozezaz::platform::SetWindowTopmost(app->background.window, false);
    spdlog::info("Stopped periodic window raise");
    app->raiseActive = false;
}

// Keys and typed text go to the selected pane only.
void RouteKeyboardEvent(AppState* app, const SDL_Event& event) {
    int selected = -1;
    {
        std::shared_lock lock(app->state->mutex());
        selected = app->state->selectedIndex();
    }
    if (selected < 0 || static_cast<std::size_t>(selected) >= app->panes.size()) return;
    app->panes[static_cast<std::size_t>(selected)].HandleEvent(event);
}

// Mouse events arrive in window coordinates; panes work in desktop coordinates.
void RouteMouseInDesktopCoordinates(AppState* app, const SDL_Event& event) {
    SDL_Event desktop = event;
    vivozezaz::platform::OffsetMousePosition(desktop, app->background.originX, app->background.originY);
    const auto position = vivozezaz::platform::MousePositionOf(desktop);
    vivozezaz::RouteMouseEvent(app, desktop, position->x, position->y);
}

void HandleControllerConnectionEvent(AppState* app, const ConnectionEventRecord& record) {
    switch (record.event) {
        case Event::OPENED:
            spdlog::info("WebSocket connection opened in controller mode ({} total active)",
                         record.activeCount);
            if (app->background.window == nullptr) ShowControllerUi(app);
            app->uiVisible = true;
            break;
        case Event::CLOSED:
            spdlog::info("WebSocket connection closed in controller mode ({} total active)",
                         record.activeCount);
            if (record.activeCount == 0) {
                spdlog::info("All WebSocket connections closed in controller mode - hiding UI");
                app->uiVisible = false;
            }
            break;
        case Event::CONFIG_SAVED: {
            spdlog::info("Config file saved - restarting QDA process in controller mode");
            bool restarted = false;
            {
                std::lock_guard<std::mutex> lock(app->controller.processMutex());
                restarted = app->controller.StartProcess();
            }
            if (restarted) {
                spdlog::info("QDA process restarted successfully - raising window for 5 seconds");
                app->raiseActive = true;
                app->raiseUntil = std::chrono::steady_clock::now() + kRaisePeriod;
            } else {
                spdlog::error(
                    "Failed to restart QDA process after config save - old process may still be running");
                app->raiseActive = false;
            }
            break;
        }
    }
}

void HandleConnectionEvent(AppState* app, const ConnectionEventRecord& record) {
    if (IsControllerMode(app)) {
        HandleControllerConnectionEvent(app, record);
        return;
    }
    if (record.event != Event::CLOSED) return;
    spdlog::info("WebSocket connection closed in interactive mode ({} total active)", record.activeCount);
    if (record.activeCount == 0) {
        // A connection from anywhere that never got past the key must not end the user's editor; only
        // the departure of the last browser after one was let in does.
        if (app->apiHandler && !app->apiHandler->AnySessionHasAuthenticated()) {
            spdlog::info(
                "All WebSocket connections closed before any session authenticated - keeping the editor "
                "open");
            return;
        }
        spdlog::info("All WebSocket connections closed in interactive mode - quitting");
        app->state->requestQuit(true);
    }
}

}  // namespace

SDL_AppResult SDL_AppIterate(void* appstate) {
    auto* app = static_cast<AppState*>(appstate);
    const std::int32_t pending = app->pendingChange.exchange(0);
    if (pending != 0) app->redrawPending = true;
    if (pending == static_cast<std::int32_t>(Origin::STRUCTURE)) {
        const SDL_AppResult rebuilt = vivozezaz::RebuildPanes(app);
        if (rebuilt != SDL_APP_CONTINUE) return rebuilt;
    } else if (pending == static_cast<std::int32_t>(Origin::REMOTE)) {
        const SDL_AppResult updated = ApplyRemoteChange(app);
        if (updated != SDL_APP_CONTINUE) return updated;
    }

    if (IsControllerMode(app) && !app->uiVisible && app->background.window != nullptr) HideControllerUi(app);

    // Frames are drawn when something may have changed, not continuously, so an idle editor sleeps.
    if (app->uiVisible && app->background.window != nullptr && app->redrawPending) {
        DrawFrame(app);
        app->redrawPending = false;
    }

    if (app->raiseActive && app->background.window != nullptr) UpdateTopmostPeriod(app);
    return app->state->quitRequested() ? SDL_APP_SUCCESS : SDL_APP_CONTINUE;
}

SDL_AppResult SDL_AppEvent(void* appstate, SDL_Event* event) {
    auto* app = static_cast<AppState*>(appstate);
    if (event->type == app->userEventType) {
        std::unique_ptr<ConnectionEventRecord> record(static_cast<ConnectionEventRecord*>(event->user.data1));
        if (record) HandleConnectionEvent(app, *record);
        return SDL_APP_CONTINUE;
    }
    // Input, exposure and every other window-system event may change what the window should show.
    app->redrawPending = true;
    switch (event->type) {
        case SDL_EVENT_QUIT:
            spdlog::info("Quit requested - shutting down");
            app->state->requestQuit(true);
            break;
        case SDL_EVENT_KEY_DOWN:
        case SDL_EVENT_KEY_UP:
        case SDL_EVENT_TEXT_INPUT:
            RouteKeyboardEvent(app, *event);
            break;
        case SDL_EVENT_MOUSE_MOTION:
            if (app->defaultCursor != nullptr) SDL_SetCursor(app->defaultCursor);
            RouteMouseInDesktopCoordinates(app, *event);
            break;
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
        case SDL_EVENT_MOUSE_BUTTON_UP:
            RouteMouseInDesktopCoordinates(app, *event);
            break;
        default:
            break;
    }
    return SDL_APP_CONTINUE;
}

int AppIdleWaitMs(void* appstate) {
    auto* app = static_cast<AppState*>(appstate);
    if (app->pendingChange.load() != 0 || app->state->quitRequested()) return 0;
    if (app->redrawPending && app->uiVisible && app->background.window != nullptr) return 0;
    if (app->raiseActive && app->background.window != nullptr) {
        // Wake in time to end the topmost period.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            app->raiseUntil - std::chrono::steady_clock::now());
        return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count() + 1, 1, kIdleWaitMs));
    }
    return kIdleWaitMs;
}
