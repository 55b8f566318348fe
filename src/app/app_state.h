#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "config/qda_config_state.h"
#include "controller/qda_controller.h"
#include "display/background_window.h"
#include "display/qda_window.h"
#include "platform/sdl/sdl_app.h"
#include "remote/remote_web_server.h"
#include "remote/websocket_api_handler.h"

namespace vivozezaz {

// One connection event on its way from a server thread to the main thread, inside an SDL user event.
// The main thread deletes it after handling; the sender deletes it when SDL refuses the event.
struct ConnectionEventRecord {
    VIVOzezazState::WebSocketConnectionEvent event;
    std::uint64_t activeCount;
};

// Everything the main loop owns, from start-up to shutdown.
struct AppState {
    VIVOzezazState* state = nullptr;
    // One pane per window of the layout, in list order; later panes are drawn over earlier ones.
    std::vector<QDA_Window> panes;
    // The full-desktop window; all zero while there is none.
    BackgroundWindow background;
    std::shared_ptr<boost::asio::io_context> ioContext;
    std::shared_ptr<RemoteWebServer> webServer;
    std::shared_ptr<WebSocketApiHandler> apiHandler;
    std::thread serverThread;
    // A StateChangeOrigin value waiting for the next frame; 0 when nothing is pending.
    std::atomic<std::int32_t> pendingChange{0};
    std::int64_t primaryMonitorIndex = -1;
    bool openBrowser = true;
    std::uint32_t userEventType = SDL_EVENT_USER;
    SDL_Cursor* defaultCursor = nullptr;
    QDAController controller;
    bool uiVisible = false;
    std::chrono::steady_clock::time_point raiseUntil{};
    bool raiseActive = false;
    // Something may look different since the last frame was drawn: an event, a change, a new window.
    // Frames are drawn only then, so the loop can sleep while nothing happens.
    bool redrawPending = true;

    // The shell's two listeners, removed again at shutdown since they point at this record.
    std::uint64_t stateListenerId = 0;
    std::uint64_t connectionListenerId = 0;
};

}  // namespace vivozezaz
