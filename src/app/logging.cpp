/*
 * Builds the spdlog default logger from the command-line logging options.
 * ParseLogConfigFromCommandLine scans argv and replaces bad values, warning on standard error
 * because no logger exists yet. InitializeWithFile then builds the sinks and registers the named
 * logger as the default at level info. InitializeLoggingFromCommandLine runs both steps and
 * applies the chosen level only afterwards, since InitializeWithFile resets the level.
 * IsLoggingArgument lets the application's parser step over the same options.
 */
#include "app/logging.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <memory>
#include <string_view>
#include <vector>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "app/stoul_text.h"

namespace vivozezaz::logging {

namespace {

constexpr const char* kLoggerName = "vivozezaz";
// The time carries milliseconds, and %^ and %$ mark the level name as the part that sinks with
// colour may colour.
constexpr const char* kPattern = "[%Y-%m-%d %H:%M:%S.%e] [%^%l%$] %v";
// Every line ends in CR LF, whatever the platform.
constexpr const char* kLineEnd = "\r\n";
// A size below 1024 bytes is replaced by 1048576 bytes (1 MiB). A count of 0 is replaced by 3.
constexpr std::uint64_t kTooSmallFileSize = 1024;
constexpr std::uint64_t kSmallFileFallback = 1048576;
constexpr std::uint64_t kDefaultFileCount = 3;

struct LevelName {
    std::string_view name;
    spdlog::level::level_enum level;
};

// Several spellings map to the same level. The lookup compares the lowercased name exactly, entry
// by entry.
constexpr LevelName kLevelNames[] = {
    {"trace", spdlog::level::trace}, {"debug", spdlog::level::debug},       {"info", spdlog::level::info},
    {"warn", spdlog::level::warn},   {"warning", spdlog::level::warn},      {"err", spdlog::level::err},
    {"error", spdlog::level::err},   {"critical", spdlog::level::critical}, {"crit", spdlog::level::critical},
    {"off", spdlog::level::off},
};

bool IsConsoleSwitch(const std::string& arg) { return arg == "-lc" || arg == "--log-console"; }

// This list must match the value-taking options of ParseLogConfigFromCommandLine, or the
// application parser would take their values for options of its own.
bool TakesValue(const std::string& arg) {
    return arg == "-l" || arg == "--log-file" || arg == "--log-size" || arg == "--log-count" ||
           arg == "--log-level";
}

}  // namespace

spdlog::level::level_enum StringToLogLevel(const std::string& name) {
    std::string lower = name;
    // Each byte goes through unsigned char before std::tolower, so bytes above 127 stay valid
    // input. For example, "WARN" becomes "warn".
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const LevelName& entry : kLevelNames) {
        if (entry.name == lower) return entry.level;
    }
    // The warning goes to std::cerr because this runs while the logger is still being configured.
    std::cerr << "Warning: Unknown log level '" << name
              << "', using 'info'. Valid levels: trace, debug, info, warn, error, critical, off" << std::endl;
    return spdlog::level::info;
}

LogConfig ParseLogConfigFromCommandLine(int argc, char** argv) {
    LogConfig config;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if ((arg == "-l" || arg == "--log-file") && hasValue) {
            // Each value option uses the argument after it. When an option is repeated, the last
            // value wins.
            config.logFile = argv[++i];
        } else if (arg == "--log-size" && hasValue) {
            const std::string value = argv[++i];
            if (const auto size = StoulLike(value)) {
                config.maxFileSize = *size;
                // For example, "--log-size 512" gives 1048576, while "--log-size abc" keeps the
                // default 10485760.
                if (*size < kTooSmallFileSize) {
                    std::cerr << "Warning: Log file size " << *size
                              << " is too small (min 1024 bytes), using 1 MB instead." << std::endl;
                    config.maxFileSize = kSmallFileFallback;
                }
            } else {
                std::cerr << "Warning: Invalid log file size: " << value << ", using default 10 MB."
                          << std::endl;
            }
        } else if (arg == "--log-count" && hasValue) {
            const std::string value = argv[++i];
            if (const auto count = StoulLike(value)) {
                config.maxFiles = *count;
                // A count of 0 becomes 3. Unparsable text also leaves the default of 3.
                if (*count == 0) {
                    std::cerr << "Warning: Log file count must be at least 1, using 3 instead." << std::endl;
                    config.maxFiles = kDefaultFileCount;
                }
            } else {
                std::cerr << "Warning: Invalid log file count: " << value << ", using default 3."
                          << std::endl;
            }
        } else if (IsConsoleSwitch(arg)) {
            config.logToConsole = true;
        } else if (arg == "--log-level" && hasValue) {
            config.level = StringToLogLevel(argv[++i]);
        }
    }
    return config;
}

bool IsLoggingArgument(const std::string& arg, int& index, int argc) {
    if (IsConsoleSwitch(arg)) return true;
    // A value-taking option given as the last argument is not consumed and returns false, so the
    // application parser warns about it as unknown.
    if (TakesValue(arg) && index + 1 < argc) {
        ++index;
        return true;
    }
    return false;
}

void InitializeWithFile(const std::string& path, std::uint64_t maxFileSize, std::uint64_t maxFiles,
                        bool logToConsole) {
    std::vector<spdlog::sink_ptr> sinks;
    // An empty path means no file sink is created.
    if (!path.empty()) {
        // A bad path or count must not end the program: say why on standard error and log to the
        // console instead.
        if (maxFiles > kMaxRotatedFiles) {
            std::cerr << "Error: Log file count " << maxFiles << " is above the limit of " << kMaxRotatedFiles
                      << "; logging to the console instead." << std::endl;
        } else {
            try {
                // The final false leaves an existing file to be appended to, instead of rotating
                // it when it is opened.
                sinks.push_back(std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
                    path, static_cast<std::size_t>(maxFileSize), static_cast<std::size_t>(maxFiles), false));
            } catch (const spdlog::spdlog_ex& e) {
                std::cerr << "Error: Cannot open log file " << path << ": " << e.what()
                          << "; logging to the console instead." << std::endl;
            }
        }
    }
    // The console sink is added when no file sink could be made, or when the console was asked for
    // as well.
    if (sinks.empty() || logToConsole) {
        sinks.push_back(std::make_shared<spdlog::sinks::stdout_color_sink_mt>());
    }

    // Dropping any logger of this name first lets a second call register again; registering a name
    // that is already taken would throw.
    spdlog::drop(kLoggerName);
    auto logger = std::make_shared<spdlog::logger>(kLoggerName, sinks.begin(), sinks.end());
    logger->set_formatter(
        std::make_unique<spdlog::pattern_formatter>(kPattern, spdlog::pattern_time_type::local, kLineEnd));
    spdlog::register_logger(logger);
    spdlog::set_default_logger(logger);
    spdlog::set_level(spdlog::level::info);
    // Every message at info or above is flushed at once, so the file is current even if the
    // program ends abruptly.
    spdlog::flush_on(spdlog::level::info);
}

void InitializeLoggingFromCommandLine(int argc, char** argv) {
    const LogConfig config = ParseLogConfigFromCommandLine(argc, argv);
    InitializeWithFile(config.logFile, config.maxFileSize, config.maxFiles, config.logToConsole);
    // The level is set here because InitializeWithFile has just reset it to info.
    spdlog::set_level(config.level);
    if (!config.logFile.empty()) {
        spdlog::info("Logging to file: {}", config.logFile);
        spdlog::info("  Max file size: {} bytes ({:.1f} MB)", config.maxFileSize,
                     static_cast<double>(config.maxFileSize) / 1048576.0);
        spdlog::info("  Rotated files kept: {}", config.maxFiles);
        if (config.logToConsole) spdlog::info("  Also logging to console");
    }
    spdlog::info("Log level set to: {}", spdlog::level::to_string_view(config.level));
}

std::string GetLoggingOptionsText() {
    // The defaults stated here match those in LogConfig.
    return "\n"
           "Logging Options:\n"
           "  -l, --log-file PATH    Write logs to file (path required)\n"
           "  --log-size BYTES       Max size before rotation (default: 10485760 bytes/10MB)\n"
           "  --log-count N          Number of rotated files to keep (default: 3)\n"
           "  --log-level LEVEL      Log level (default: info)\n"
           "                         Valid: trace, debug, info, warn, error, critical, off\n"
           "  -lc, --log-console     Also output logs to console when using file logging\n";
}

std::string GetLoggingExamplesText() {
    return "  qdaconfig --log-file app.log --log-size 5242880\n"
           "  qdaconfig --log-file app.log --log-console --log-level debug\n";
}

}  // namespace vivozezaz::logging
