// One frame of the main loop and the routing of SDL events, both on the main thread.

#include <spdlog/spdlog.h>

#include <memory>

#include "app/app_callbacks.h"
#include "app/app_state.h"

using vivozezaz::AppState;
using vivozezaz::ConnectionEventRecord;
using vivozezaz::VIVOzezazState;
using Event = VIVOzezazState::WebSocketConnectionEvent;

namespace {

// With nothing to do the loop sleeps, but never longer than this, so a quit requested from another
// thread or a signal is still seen promptly.
constexpr int kIdleWaitMs = 100;
constexpr std::chrono::seconds kRaisePeriod{5};

bool IsControllerMode(const AppState* app) {
    return app->state->operationMode() == VIVOzezazState::OperationMode::CONTROLLER;
}

void HandleControllerConnectionEvent(AppState* app, const ConnectionEventRecord& record) {
    switch (record.event) {
        case Event::OPENED:
            spdlog::info("WebSocket connection opened in controller mode ({} total active)",
                         record.activeCount);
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
        spdlog::info("All WebSocket connections closed in interactive mode - quitting");
        app->state->requestQuit(true);
    }
}

}  // namespace

SDL_AppResult SDL_AppIterate(void* appstate) {
    auto* app = static_cast<AppState*>(appstate);
    app->pendingChange.exchange(0);
    return app->state->quitRequested() ? SDL_APP_SUCCESS : SDL_APP_CONTINUE;
}

SDL_AppResult SDL_AppEvent(void* appstate, SDL_Event* event) {
    auto* app = static_cast<AppState*>(appstate);
    if (event->type == app->userEventType) {
        std::unique_ptr<ConnectionEventRecord> record(static_cast<ConnectionEventRecord*>(event->user.data1));
        if (record) HandleConnectionEvent(app, *record);
        return SDL_APP_CONTINUE;
    }
    if (event->type == SDL_EVENT_QUIT) {
        spdlog::info("Quit requested - shutting down");
        app->state->requestQuit(true);
    }
    return SDL_APP_CONTINUE;
}

int AppIdleWaitMs(void* appstate) {
    auto* app = static_cast<AppState*>(appstate);
    if (app->pendingChange.load() != 0 || app->state->quitRequested()) return 0;
    return kIdleWaitMs;
}
