#pragma once

#include <cstdint>
#include <string>

#include <spdlog/common.h>

namespace vivozezaz::logging {

// The logging options of the command line.
struct LogConfig {
    std::string logFile;                   // empty: no file
    std::uint64_t maxFileSize = 10485760;  // bytes at which the file is rotated
    std::uint64_t maxFiles = 3;            // rotated files kept
    bool logToConsole = false;             // also the console when a file is used
    spdlog::level::level_enum level = spdlog::level::info;
};

// Spdlog's rotating file sink refuses more rotated files than this.
constexpr std::uint64_t kMaxRotatedFiles = 200000;

// Parses the options, builds the "vivozezaz" default logger, applies the level and logs a summary.
void InitializeLoggingFromCommandLine(int argc, char** argv);

// Reads the logging options; bad values are reported on standard error and replaced by defaults.
LogConfig ParseLogConfigFromCommandLine(int argc, char** argv);

// Builds the sinks and the default logger: console only without a file, the file only with one, both
// with `logToConsole`. A file that cannot be opened, or a count spdlog refuses, is reported on standard
// error and the logger falls back to the console.
void InitializeWithFile(const std::string& path, std::uint64_t maxFileSize, std::uint64_t maxFiles,
                        bool logToConsole);

// The level for a name in any case; unknown names are reported on standard error and mean info.
spdlog::level::level_enum StringToLogLevel(const std::string& name);

// True for a logging option; steps `index` over its value when it takes one and one follows.
bool IsLoggingArgument(const std::string& arg, int& index, int argc);

std::string GetLoggingOptionsText();
std::string GetLoggingExamplesText();

}  // namespace vivozezaz::logging
