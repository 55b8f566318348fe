/*
 * Reads the application options from the command line into the shared state, the controller and
 * the flags of AppState, and builds the help text. ParseCommandLine walks the arguments once, in
 * order. An option that takes a value uses the next argument only when one follows. Logging
 * options are passed over through IsLoggingArgument, which also moves the index past their value.
 * An unknown option starting with a dash is only warned about. Help returns at once, so options
 * before it have already been applied and later ones are never read.
 */
#include "app/command_line.h"

#include <spdlog/spdlog.h>

#include <iostream>

#include "app/app_state.h"
#include "app/logging.h"
#include "app/stoul_text.h"

namespace vivozezaz {

namespace {

constexpr std::uint32_t kLowestPort = 1;
constexpr std::uint32_t kHighestPort = 65535;

void SetPort(AppState* app, const std::string& value) {
    // A port outside 1..65535 is never what the user meant, so it is refused like text that is not a
    // number, instead of being cut down to 16 bits.
    const std::optional<std::uint32_t> port = StoulLike(value);
    // StoulLike yields no value for text it cannot parse. For example, "70000" is refused and the
    // port stays at its earlier value.
    if (!port || *port < kLowestPort || *port > kHighestPort) {
        spdlog::error("Command line: Invalid port value: {}", value);
        return;
    }
    // After the range check the value fits in 16 bits, so the cast leaves it unchanged. The log
    // line reads the port back from the state.
    app->state->setWebServerPort(static_cast<std::uint16_t>(*port));
    spdlog::info("Command line: WebSocket port set to {}", app->state->webServerPort());
}

}  // namespace

std::string GetHelpText() {
    return "QDA Config - Command Line Options\n"
           "==================================\n"
           "\n"
           "Usage: qdaconfig [options]\n"
           "\n"
           "Application Options:\n"
           "  -h, --help             Show this help message\n"
           "  -r, --remote           Do not show browser on startup\n"
           "  -p, --port PORT        Web server port (default: 8080)\n"
           "  -e, --qda PATH         Path to Quorrel Display App executable\n" +
           logging::GetLoggingOptionsText() +
           "\n"
           "Examples:\n"
           "  qdaconfig --port 9090\n"
           "  qdaconfig -e /path/to/qda --port 8080\n" +
           logging::GetLoggingExamplesText() + "\n";
}

bool ParseCommandLine(int argc, char** argv, AppState* app) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // For example, "-p" as the last argument has no value, so it skips its branch and is then
        // warned about as an unknown option.
        const bool hasValue = i + 1 < argc;
        if (arg == "-h" || arg == "--help") {
            std::cout << GetHelpText() << std::flush;
            return false;
        }
        if (arg == "-r" || arg == "--remote") {
            app->openBrowser = false;
            spdlog::info("Command line: Remote mode enabled; UI will not be shown on startup.");
        } else if ((arg == "-p" || arg == "--port") && hasValue) {
            SetPort(app, argv[++i]);
        } else if ((arg == "-e" || arg == "--qda") && hasValue) {
            const std::string path = argv[++i];
            app->state->setQdaExecutablePath(path);
            spdlog::info("Command line: QDA executable path set to {}", path);
            // The path goes both into the shared state and into the controller, which is also
            // given the state.
            app->controller.SetExecutablePath(path, *app->state);
        } else if (!logging::IsLoggingArgument(arg, i, argc) && !arg.empty() && arg[0] == '-') {
            spdlog::warn("Command line: Unknown option '{}'. Use --help for usage information.", arg);
        }
    }
    return true;
}

}  // namespace vivozezaz
