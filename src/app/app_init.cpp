// Start-up of the editor, in a fixed order; every step that fails ends start-up with
// SDL_APP_FAILURE, after which SDL_AppQuit tears down whatever exists.

#include <spdlog/spdlog.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "app/app_callbacks.h"
#include "app/app_state.h"
#include "app/command_line.h"
#include "app/logging.h"
#include "app/monitor_report.h"
#include "app/startup_config.h"
#include "config/preferences.h"
#include "display/background_window.h"
#include "display/qda_window.h"
#include "platform/browser.h"
#include "remote/websocket_security.h"

using vivozezaz::AppState;
using vivozezaz::ConnectionEventRecord;
using vivozezaz::VIVOzezazState;

namespace {

constexpr std::size_t kMaxRecentFiles = 5;

void LogVideoSummary() {
    SDL_version version{};
    SDL_GetVersion(&version);
    spdlog::info("SDL Version: {}.{}.{}", version.major, version.minor, version.patch);
    const char* driver = SDL_GetCurrentVideoDriver();
    spdlog::info("SDL Video Driver: {}", driver != nullptr ? driver : "None");
    spdlog::info("Number of displays: {}", SDL_GetNumVideoDisplays());
}

// The context version and profile as requested, for the report of the context actually made.
struct GlConfiguration {
    int major = 0;
    int minor = 0;
    int profile = 0;
};

GlConfiguration RequestGlConfiguration() {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
    int major = 0, minor = 0, profile = 0;
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
    spdlog::info("OpenGL Configuration:");
    spdlog::info("  Context: {}.{} (Profile: {})", major, minor,
                 profile == SDL_GL_CONTEXT_PROFILE_ES ? "ES" : "Core");
    return {major, minor, profile};
}

// Reports the buffers of the context just created; the version is the one requested.
void LogActualGlConfiguration(const GlConfiguration& requested) {
    const auto attribute = [](SDL_GLattr which) {
        int value = 0;
        SDL_GL_GetAttribute(which, &value);
        return value;
    };
    const auto yesNo = [](int value) { return value != 0 ? "yes" : "no"; };
    spdlog::info("OpenGL ES Configuration (actual context):");
    spdlog::info("  Context: {}.{} (Profile: {})", requested.major, requested.minor,
                 requested.profile == SDL_GL_CONTEXT_PROFILE_ES ? "ES" : "Core");
    spdlog::info("  Color buffer: R{}G{}B{}A{}", attribute(SDL_GL_RED_SIZE), attribute(SDL_GL_GREEN_SIZE),
                 attribute(SDL_GL_BLUE_SIZE), attribute(SDL_GL_ALPHA_SIZE));
    spdlog::info("  Depth/Stencil: D{}/S{}", attribute(SDL_GL_DEPTH_SIZE), attribute(SDL_GL_STENCIL_SIZE));
    spdlog::info("  Double buffering: {}, Accelerated: {}", yesNo(attribute(SDL_GL_DOUBLEBUFFER)),
                 yesNo(attribute(SDL_GL_ACCELERATED_VISUAL)));
}

// Reports the monitors and finds the primary one; false when start-up cannot go on.
bool ReportMonitors(AppState* app) {
    const auto& monitors = app->state->monitors();
    if (monitors.empty()) {
        spdlog::error("No primary monitor available for window creation.");
        return false;
    }
    spdlog::info("Detected monitors: {}", monitors.size());
    for (const auto& monitor : monitors) vivozezaz::print_monitor_info(monitor);
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        if (monitors[i].isPrimary()) {
            app->primaryMonitorIndex = static_cast<std::int64_t>(i);
            return true;
        }
    }
    spdlog::error("Unable to find primary monitor info.");
    return false;
}

// The shell's listeners run on whatever thread made the change. They only hand work to the main
// thread: the origin through an atomic slot, connection events as SDL user events. Both wake the loop.
void RegisterListeners(AppState* app) {
    app->stateListenerId =
        app->state->RegisterStateChangeListener([app](VIVOzezazState::StateChangeOrigin origin) {
            if (origin == VIVOzezazState::StateChangeOrigin::LOCAL_PANE) return;
            app->pendingChange.store(static_cast<std::int32_t>(origin));
            vivozezaz::platform::WakeAppLoop();
        });
    app->connectionListenerId = app->state->RegisterWebSocketConnectionListener(
        [app](VIVOzezazState::WebSocketConnectionEvent event, std::uint64_t count) {
            auto* record = new ConnectionEventRecord{event, count};
            SDL_Event sdlEvent{};
            sdlEvent.type = app->userEventType;
            sdlEvent.user.data1 = record;
            if (SDL_PushEvent(&sdlEvent) != 1) delete record;
        });
}

// The pre-shared key of browser sessions: $VIVOZEZAZ_PSK when set (even when empty), else the built-in
// setting. The key itself is never logged. True when the built-in setting is in force.
bool InitializeSecurity() {
    const char* fromEnvironment = std::getenv("VIVOZEZAZ_PSK");
    std::string psk;
    if (fromEnvironment != nullptr) {
        psk = fromEnvironment;
    } else {
        psk = VIVOZEZAZ_DEFAULT_PSK;
        spdlog::warn(
            "VIVOZEZAZ_PSK environment variable not set - using default PSK. Set VIVOZEZAZ_PSK for "
            "production use.");
    }
    vivozezaz::WebSocketSecurity::GetInstance();
    vivozezaz::WebSocketSecurity::Initialize(psk);
    spdlog::info("WebSocket security initialized with PSK from environment");
    return fromEnvironment == nullptr;
}

// Creates the API handler and the server and starts the server's thread; false when the server cannot
// listen (for instance when the port is taken).
bool StartServer(AppState* app, std::uint16_t port) {
    app->ioContext = std::make_shared<boost::asio::io_context>(1);
    const bool defaultKey = InitializeSecurity();
    app->apiHandler = std::make_shared<vivozezaz::WebSocketApiHandler>(port);
    try {
        app->webServer = std::make_shared<vivozezaz::RemoteWebServer>(
            *app->ioContext, boost::asio::ip::make_address("0.0.0.0"), port, app->apiHandler);
    } catch (const std::exception& e) {
        spdlog::error("Failed to start remote server on port {}: {}", port, e.what());
        return false;
    }
    // Only the built-in key may go into a page (and only one served to this machine), so the browser the
    // editor opens connects at once; a key the user chose stays out of every page.
    if (defaultKey) app->webServer->setLocalPageKey(VIVOZEZAZ_DEFAULT_PSK);
    app->serverThread = std::thread([server = app->webServer] { server->Run(); });
    spdlog::info("Remote server listening on http://0.0.0.0:{}/", port);
    return true;
}

void StartBrowserThread(std::uint16_t port) {
    std::thread([port] {
        const std::string url = "http://127.0.0.1:" + std::to_string(port);
        if (!vivozezaz::platform::OpenInBrowser(url)) spdlog::warn("Failed to open browser for URL {}", url);
    }).detach();
}

void StartController(AppState* app) {
    if (app->controller.StartProcess()) {
        spdlog::info("Starting QDA monitoring thread");
        app->controller.StartMonitoring(app);
        spdlog::info("Controller mode: UI will be shown only when WebSocket connections are active");
    } else {
        spdlog::error("Failed to start QDA process; staying in controller mode");
    }
}

}  // namespace

SDL_AppResult SDL_AppInit(void** appstate, int argc, char** argv) {
    vivozezaz::logging::InitializeLoggingFromCommandLine(argc, argv);

    auto* app = new AppState();
    *appstate = app;

    const std::uint32_t registered = SDL_RegisterEvents(1);
    if (registered != static_cast<std::uint32_t>(-1)) app->userEventType = registered;

    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        spdlog::error("Failed to initialize SDL: {}", SDL_GetError());
        return SDL_APP_FAILURE;
    }
    app->defaultCursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    if (app->defaultCursor == nullptr) spdlog::warn("Failed to create default cursor: {}", SDL_GetError());

    app->state = &VIVOzezazState::GetInstance();
    if (!vivozezaz::ParseCommandLine(argc, argv, app)) return SDL_APP_FAILURE;

    const bool controllerMode = app->state->operationMode() == VIVOzezazState::OperationMode::CONTROLLER;
    spdlog::info(controllerMode ? "Running in CONTROLLER mode - monitoring QDA process"
                                : "Running in INTERACTIVE mode");
    LogVideoSummary();
    const GlConfiguration glConfiguration = RequestGlConfiguration();
    vivozezaz::Preferences::GetInstance().setMaxRecentFiles(kMaxRecentFiles);
    if (!ReportMonitors(app)) return SDL_APP_FAILURE;

    if (controllerMode) {
        spdlog::info("Controller mode: Skipping window and renderer initialization");
    } else {
        if (!vivozezaz::LoadStartupConfig(*app->state, app->controller)) {
            std::shared_lock lock(app->state->mutex());
            if (app->state->config().windowSpecs().empty()) {
                spdlog::info("No recent config or template loaded; starting with an empty window list.");
            }
        }
        // Without a window the editor still runs: the browser edits the layout, nothing is drawn.
        app->background = vivozezaz::CreateBackgroundWindow(app->state->monitors());
        if (app->background.window != nullptr) {
            LogActualGlConfiguration(glConfiguration);
            if (!vivozezaz::QDA_Window::InitializeRenderer(app->background.gl)) {
                spdlog::error("Failed to initialize GLES2 renderer.");
                vivozezaz::DestroyBackgroundWindow(&app->background);
                return SDL_APP_FAILURE;
            }
        }
    }

    RegisterListeners(app);
    const std::uint16_t port = app->state->webServerPort();
    if (!StartServer(app, port)) return SDL_APP_FAILURE;

    if (controllerMode) {
        StartController(app);
        app->uiVisible = false;
    } else {
        app->uiVisible = true;
    }
    if (app->openBrowser && !controllerMode) {
        spdlog::info("Attempting to open browser to http://127.0.0.1:{}/", port);
        StartBrowserThread(port);
    }

    app->state->NotifyStateChange(VIVOzezazState::StateChangeOrigin::STRUCTURE);
    app->pendingChange.store(static_cast<std::int32_t>(VIVOzezazState::StateChangeOrigin::STRUCTURE));
    return SDL_APP_CONTINUE;
}
