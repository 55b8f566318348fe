/*
 * Covers the logging side of start-up: reading log options from argv into a LogConfig, mapping
 * level names, the stoul-like number reader, the help texts, and the spdlog default logger that
 * InitializeLoggingFromCommandLine and InitializeWithFile build. Bad option values produce
 * warnings on standard error rather than through the logger, so the parse helper captures stderr
 * around each call. The logger tests share a fixture whose TearDown rebuilds a console-only logger
 * at info, so no file sink or level carries over into the next test.
 */
#include "app/logging.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <vector>

#include "app/stoul_text.h"
#include "support/temp_dir.h"

namespace vivozezaz::logging {
namespace {

using ::testing::HasSubstr;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// Builds a mutable argv for the parser from string literals.
class Args {
public:
    // All literals are copied into storage_ before any pointer is taken, because growing the
    // vector can move short strings' buffers; collecting pointers in the same loop could leave the
    // earlier ones dangling.
    Args(std::initializer_list<const char*> args) {
        storage_.emplace_back("qdaconfig");
        for (const char* a : args) storage_.emplace_back(a);
        for (auto& s : storage_) pointers_.push_back(s.data());
    }
    int argc() const { return static_cast<int>(pointers_.size()); }
    char** argv() { return pointers_.data(); }

private:
    std::vector<std::string> storage_;
    std::vector<char*> pointers_;
};

// Standard error is captured around the parse and handed back through err when it is given, so
// rows can compare the exact warning text; with null the text is dropped.
LogConfig Parse(std::initializer_list<const char*> list, std::string* err = nullptr) {
    Args args(list);
    CaptureStderr();
    LogConfig config = ParseLogConfigFromCommandLine(args.argc(), args.argv());
    const std::string captured = GetCapturedStderr();
    if (err != nullptr) *err = captured;
    return config;
}

TEST(LoggingOptions, ParseTable) {
    struct Row {
        std::initializer_list<const char*> args;
        std::string file;
        std::uint64_t size;
        std::uint64_t count;
        bool console;
        spdlog::level::level_enum level;
        std::string warning;  // empty: nothing on standard error
    };
    // Rows trace the fallbacks. With no options the result is no file, size 10485760, 3 files,
    // console off and level info. A size under 1024 becomes 1048576 with a warning, while 1024
    // itself is kept. Sizes that do not read, or that read past 32 bits, fall back to 10485760,
    // and " 2048kb" reads as 2048. A count of 0 becomes 3 with a warning, and "-1" wraps to
    // 4294967295 with no warning at all.
    const Row rows[] = {
        {{}, "", 10485760, 3, false, spdlog::level::info, ""},
        {{"-l", "a.log", "-lc"}, "a.log", 10485760, 3, true, spdlog::level::info, ""},
        {{"--log-file", "b.log", "--log-size", "5242880", "--log-count", "7"},
         "b.log",
         5242880,
         7,
         false,
         spdlog::level::info,
         ""},
        {{"--log-size", "100"},
         "",
         1048576,
         3,
         false,
         spdlog::level::info,
         "Warning: Log file size 100 is too small (min 1024 bytes), using 1 MB instead.\n"},
        {{"--log-size", "1024"}, "", 1024, 3, false, spdlog::level::info, ""},
        {{"--log-size", "abc"},
         "",
         10485760,
         3,
         false,
         spdlog::level::info,
         "Warning: Invalid log file size: abc, using default 10 MB.\n"},
        {{"--log-size", "99999999999"},
         "",
         10485760,
         3,
         false,
         spdlog::level::info,
         "Warning: Invalid log file size: 99999999999, using default 10 MB.\n"},
        {{"--log-size", " 2048kb"}, "", 2048, 3, false, spdlog::level::info, ""},
        {{"--log-count", "0"},
         "",
         10485760,
         3,
         false,
         spdlog::level::info,
         "Warning: Log file count must be at least 1, using 3 instead.\n"},
        {{"--log-count", "x"},
         "",
         10485760,
         3,
         false,
         spdlog::level::info,
         "Warning: Invalid log file count: x, using default 3.\n"},
        {{"--log-count", "-1"}, "", 10485760, 4294967295u, false, spdlog::level::info, ""},
        {{"--log-level", "WARNING"}, "", 10485760, 3, false, spdlog::level::warn, ""},
        {{"--log-level", "Warn"}, "", 10485760, 3, false, spdlog::level::warn, ""},
        {{"--log-level", "crit", "--log-console"}, "", 10485760, 3, true, spdlog::level::critical, ""},
        {{"--log-level", "verbose"},
         "",
         10485760,
         3,
         false,
         spdlog::level::info,
         "Warning: Unknown log level 'verbose', using 'info'. Valid levels: trace, debug, info, warn, error, "
         "critical, off\n"},
        // Matching is whole and case-sensitive; a value-taking option at the end is skipped.
        {{"--LOG-FILE", "x", "-L", "y", "--log-file"}, "", 10485760, 3, false, spdlog::level::info, ""},
        {{"-p", "9090", "--log-level"}, "", 10485760, 3, false, spdlog::level::info, ""},
    };
    for (const Row& row : rows) {
        std::string err;
        const LogConfig c = Parse(row.args, &err);
        // initializer_list has no indexing, so the first argument is reached through begin(); the
        // empty row is labelled "(none)".
        const std::string name = row.args.size() ? *row.args.begin() : "(none)";
        EXPECT_EQ(c.logFile, row.file) << name;
        EXPECT_EQ(c.maxFileSize, row.size) << name;
        EXPECT_EQ(c.maxFiles, row.count) << name;
        EXPECT_EQ(c.logToConsole, row.console) << name;
        EXPECT_EQ(c.level, row.level) << name;
        EXPECT_EQ(err, row.warning) << name;
    }
}

TEST(LoggingOptions, LevelNames) {
    // Case does not matter, and warning, err and crit map to warn, err and critical. Known names
    // write nothing to stderr.
    const std::pair<const char*, spdlog::level::level_enum> cases[] = {
        {"trace", spdlog::level::trace},   {"DEBUG", spdlog::level::debug},
        {"Info", spdlog::level::info},     {"warn", spdlog::level::warn},
        {"warning", spdlog::level::warn},  {"err", spdlog::level::err},
        {"ERROR", spdlog::level::err},     {"critical", spdlog::level::critical},
        {"CriT", spdlog::level::critical}, {"off", spdlog::level::off},
    };
    for (const auto& [name, level] : cases) {
        CaptureStderr();
        EXPECT_EQ(StringToLogLevel(name), level) << name;
        EXPECT_EQ(GetCapturedStderr(), "") << name;
    }
    CaptureStderr();
    // Blanks are not trimmed, so " info" is an unknown name; the result is still info because that
    // is the fallback, and the warning quotes the name exactly as given.
    EXPECT_EQ(StringToLogLevel(" info"), spdlog::level::info);
    EXPECT_THAT(GetCapturedStderr(), HasSubstr("Unknown log level ' info'"));
}

TEST(LoggingOptions, IsLoggingArgumentStepsOverValues) {
    struct Row {
        const char* arg;
        int argc;
        bool result;
        int indexAfter;
    };
    // index starts at 1, on the option. For an option that takes a value and has room for one
    // within argc, index moves to 2 and the call returns true, while flags such as -lc leave it at
    // 1. "--log-level" with argc 2 has no value to read and returns false with index unchanged, as
    // do non-logging and wrong-case options.
    const Row rows[] = {
        {"-l", 3, true, 2},          {"--log-file", 3, true, 2},    {"--log-size", 3, true, 2},
        {"--log-count", 3, true, 2}, {"--log-level", 3, true, 2},   {"--log-level", 2, false, 1},
        {"-lc", 2, true, 1},         {"--log-console", 3, true, 1}, {"-p", 3, false, 1},
        {"--Log-File", 3, false, 1},
    };
    for (const Row& row : rows) {
        int index = 1;
        EXPECT_EQ(IsLoggingArgument(row.arg, index, row.argc), row.result) << row.arg;
        EXPECT_EQ(index, row.indexAfter) << row.arg;
    }
}

TEST(LoggingOptions, StoulLikeReadsNumbersAsA32BitStoul) {
    // Leading whitespace and a sign are accepted and trailing text is dropped. "-1" wraps to
    // 4294967295, anything above that gives nullopt, and so does text with no digits. " - 1" fails
    // because a blank between the sign and the digit ends the number. "0x10" reads as 0 because
    // reading is in base 10 and stops at the x.
    const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
        {"8080", 8080u},
        {"8080abc", 8080u},
        {"  +12", 12u},
        {"\t7", 7u},
        {"-1", 4294967295u},
        {"4294967295", 4294967295u},
        {"4294967296", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {" - 1", std::nullopt},
        {"0x10", 0u},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(StoulLike(text), value) << text;
}

TEST(LoggingHelp, Texts) {
    // The last option line and the two examples here are also the lines the command-line help test
    // expects at the end of the full help text.
    EXPECT_EQ(GetLoggingOptionsText(),
              "\nLogging Options:\n"
              "  -l, --log-file PATH    Write logs to file (path required)\n"
              "  --log-size BYTES       Max size before rotation (default: 10485760 bytes/10MB)\n"
              "  --log-count N          Number of rotated files to keep (default: 3)\n"
              "  --log-level LEVEL      Log level (default: info)\n"
              "                         Valid: trace, debug, info, warn, error, critical, off\n"
              "  -lc, --log-console     Also output logs to console when using file logging\n");
    EXPECT_EQ(GetLoggingExamplesText(),
              "  qdaconfig --log-file app.log --log-size 5242880\n"
              "  qdaconfig --log-file app.log --log-console --log-level debug\n");
}

// Each test builds the default logger anew; afterwards the default logger is a plain console one again.
class LoggerTest : public ::testing::Test {
protected:
    void TearDown() override {
        // An empty path means console only; together with the level reset this undoes whatever
        // file sink or level the test set up.
        InitializeWithFile("", 10485760, 3, false);
        spdlog::set_level(spdlog::level::info);
    }
    test::TempDir dir_;
};

TEST_F(LoggerTest, FileGetsSummaryLinesInThePatternWithCrlf) {
    const std::string path = (dir_ / "app.log").string();
    // With only a file given, stdout stays empty. Each file line starts with a timestamp in
    // brackets and the level name and ends in CRLF. Start-up writes a summary giving the path, the
    // size in bytes and in MB (5242880 bytes is 5.0 MB), the number of kept files and the level.
    Args args({"--log-file", path.c_str(), "--log-size", "5242880", "--log-level", "debug"});
    testing::internal::CaptureStdout();
    InitializeLoggingFromCommandLine(args.argc(), args.argv());
    spdlog::debug("debug line");
    // Flushing here makes the debug line reach the file before the file is read back.
    spdlog::default_logger()->flush();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // a file alone means no console

    EXPECT_EQ(spdlog::default_logger()->name(), "vivozezaz");
    const std::string text = test::ReadFileBytes(path);
    EXPECT_THAT(
        text,
        ::testing::ContainsRegex(
            R"(^\[[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}\] \[info\] Logging to file: )"));
    EXPECT_THAT(text, HasSubstr("] [info]   Max file size: 5242880 bytes (5.0 MB)\r\n"));
    EXPECT_THAT(text, HasSubstr("] [info]   Rotated files kept: 3\r\n"));
    EXPECT_THAT(text, HasSubstr("] [info] Log level set to: debug\r\n"));
    EXPECT_THAT(text, HasSubstr("] [debug] debug line\r\n"));
    EXPECT_THAT(text, ::testing::Not(HasSubstr("Also logging to console")));
}

TEST_F(LoggerTest, FileAndConsoleAndWarningLevelName) {
    const std::string path = (dir_ / "both.log").string();
    Args args({"-l", path.c_str(), "-lc", "--log-level", "warning"});
    InitializeLoggingFromCommandLine(args.argc(), args.argv());
    spdlog::warn("careful");
    // -l together with -lc gives a file sink and a console sink. The warn level appears as
    // "warning" in the file, and because warn is above info, the info summary lines are filtered
    // out.
    EXPECT_EQ(spdlog::default_logger()->sinks().size(), 2u);
    const std::string text = test::ReadFileBytes(path);
    EXPECT_THAT(text, HasSubstr("] [warning] careful\r\n"));
    EXPECT_THAT(text, ::testing::Not(HasSubstr("Log level set to")));  // above info: no summary
}

TEST_F(LoggerTest, NoOptionsMeansConsoleAtInfo) {
    Args args({});
    testing::internal::CaptureStdout();
    InitializeLoggingFromCommandLine(args.argc(), args.argv());
    const std::string out = testing::internal::GetCapturedStdout();
    // With no options the console logger still prints the level summary line with CRLF, but no
    // file line.
    EXPECT_THAT(out, HasSubstr("Log level set to: info\r\n"));
    EXPECT_THAT(out, ::testing::Not(HasSubstr("Logging to file")));
    EXPECT_EQ(spdlog::get_level(), spdlog::level::info);
}

TEST_F(LoggerTest, UnusableFileFallsBackToTheConsole) {
    const std::string inMissingFolder = (dir_ / "missing" / "sub" / "x.log").string();
    (void)inMissingFolder;
    // A path whose folder is a regular file can never be opened.
    test::WriteFileBytes(dir_ / "plain", "x");
    const std::string blocked = (dir_ / "plain" / "x.log").string();
    // Two failing set-ups both fall back to the console: a path whose folder is a regular file,
    // and a usable folder given a count of 200001. In both cases a notice goes to stderr and later
    // messages still reach stdout.
    for (const auto& [path, count] :
         {std::pair<std::string, std::uint64_t>{blocked, 3},
          std::pair<std::string, std::uint64_t>{(dir_ / "ok.log").string(), 200001}}) {
        CaptureStderr();
        testing::internal::CaptureStdout();
        InitializeWithFile(path, 1048576, count, false);
        spdlog::info("still logging");
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_THAT(GetCapturedStderr(), HasSubstr("logging to the console instead")) << path;
        EXPECT_THAT(out, HasSubstr("] [info] still logging\r\n")) << path;
    }
}

}  // namespace
}  // namespace vivozezaz::logging
