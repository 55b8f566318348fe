// Shutdown in the reverse order of start-up. Every step checks what exists, so this works from any
// point at which start-up stopped.

#include <spdlog/spdlog.h>

#include "app/app_callbacks.h"
#include "app/app_state.h"

using vivozezaz::AppState;
using vivozezaz::VIVOzezazState;

void SDL_AppQuit(void* appstate, SDL_AppResult /*result*/) {
    auto* app = static_cast<AppState*>(appstate);
    if (app == nullptr) return;

    if (app->webServer) app->webServer->Stop();
    if (app->serverThread.joinable()) app->serverThread.join();
    if (app->state != nullptr) {
        app->state->requestQuit(true);
        if (app->state->operationMode() == VIVOzezazState::OperationMode::CONTROLLER) {
            spdlog::info("Stopping QDA process and monitoring");
            app->controller.StopMonitoring();
            app->controller.StopProcess();
        }
        app->state->UnregisterStateChangeListener(app->stateListenerId);
        app->state->UnregisterWebSocketConnectionListener(app->connectionListenerId);
    }
    // Connection events still queued when the loop ended each carry a record of their own; with the
    // listeners gone no more can arrive, so the queue is emptied and the records freed.
    SDL_Event pending;
    while (SDL_PeepEvents(&pending, 1, SDL_GETEVENT, app->userEventType, app->userEventType) == 1) {
        delete static_cast<vivozezaz::ConnectionEventRecord*>(pending.user.data1);
    }
    // The renderer's GPU objects belong to the window's context, so they go while it is current.
    if (app->background.window != nullptr)
        SDL_GL_MakeCurrent(app->background.window, app->background.glContext);
    vivozezaz::QDA_Window::ShutdownRenderer();
    for (vivozezaz::QDA_Window& pane : app->panes) pane.Destroy();
    app->panes.clear();
    vivozezaz::DestroyBackgroundWindow(&app->background);
    if (app->defaultCursor != nullptr) SDL_FreeCursor(app->defaultCursor);
    // The controller goes first (it stops monitoring and the process once more), then the handler, the
    // server and the I/O context, as the members are declared in reverse.
    delete app;
}
