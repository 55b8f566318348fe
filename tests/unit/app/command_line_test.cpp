/*
 * Exercises ParseCommandLine and GetHelpText through a fixture that puts a program name in front
 * of the given strings, passes them as argv and records what gets logged. Table rows reset the
 * port to 8080 and clear the log before each parse, so each row's expected port and log line stand
 * alone. Parsing returns true when start-up should go on and false once help has been printed. The
 * executable-path test shows that the state's mode and path can end up differing from the
 * controller's stored path after a later bad path.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/app_state.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace vivozezaz {
namespace {

using spdlog::level::err;
using spdlog::level::info;
using spdlog::level::warn;
using test::LogCapture;

class CommandLineTest : public ::testing::Test {
protected:
    // Takes args by value so it can insert the program name at index 0 and hand out writable char
    // pointers into its own strings; those pointers stay valid only while args lives, which covers
    // the call.
    bool Parse(std::vector<std::string> args) {
        args.insert(args.begin(), "qdaconfig");
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), &app_);
    }

    // SetUp points app_.state at this object, so each parse writes into it and the tests read
    // port, path and mode back from here.
    VIVOzezazState state_{{}, {}};
    AppState app_;
    LogCapture log_;

    void SetUp() override { app_.state = &state_; }
};

TEST_F(CommandLineTest, PortValues) {
    struct Row {
        std::vector<std::string> args;
        std::uint16_t port;
        test::LogLine logged;
    };
    // Port text is read like stoul: leading blanks and a plus sign are allowed and trailing
    // letters are dropped, so "8080abc" gives 8080. Text that reads outside 1..65535, or does not
    // read at all, logs an error and leaves the port as it was. A bare "--port" with no value is
    // reported as an unknown option.
    const Row rows[] = {
        {{"--port", "9090"}, 9090, {info, "Command line: WebSocket port set to 9090"}},
        {{"-p", "8080abc"}, 8080, {info, "Command line: WebSocket port set to 8080"}},
        {{"-p", " +65535"}, 65535, {info, "Command line: WebSocket port set to 65535"}},
        {{"-p", "1"}, 1, {info, "Command line: WebSocket port set to 1"}},
        // Ports outside 1..65535 are refused instead of being cut to 16 bits.
        {{"-p", "70000"}, 8080, {err, "Command line: Invalid port value: 70000"}},
        {{"-p", "-1"}, 8080, {err, "Command line: Invalid port value: -1"}},
        {{"-p", "0"}, 8080, {err, "Command line: Invalid port value: 0"}},
        {{"-p", "abc"}, 8080, {err, "Command line: Invalid port value: abc"}},
        {{"-p", "99999999999"}, 8080, {err, "Command line: Invalid port value: 99999999999"}},
        {{"--port"},
         8080,
         {warn, "Command line: Unknown option '--port'. Use --help for usage information."}},
    };
    for (const Row& row : rows) {
        // Rejected rows expect 8080 because of this reset, not because of the previous row.
        state_.setWebServerPort(8080);
        log_.Clear();
        EXPECT_TRUE(Parse(row.args));
        EXPECT_EQ(state_.webServerPort(), row.port) << row.args[0] << " " << row.args.back();
        EXPECT_EQ(log_.Lines(), std::vector<test::LogLine>{row.logged}) << row.args.back();
    }
}

TEST_F(CommandLineTest, OtherOptions) {
    struct Row {
        std::vector<std::string> args;
        std::vector<std::string> logged;
    };
    const std::string unknown = "Use --help for usage information.";
    // Logging options and their values pass without a log line. A value-taking option with no
    // value, a flag in the wrong case and an unlisted flag each log one unknown-option line, and
    // an empty argument logs nothing.
    const Row rows[] = {
        {{"--log-level", "debug", "-lc", "-l", "x.log"}, {}},
        {{"--log-level"}, {"Command line: Unknown option '--log-level'. " + unknown}},
        {{"-x", "layout.xml"}, {"Command line: Unknown option '-x'. " + unknown}},
        {{"--HELP", "-R"},
         {"Command line: Unknown option '--HELP'. " + unknown,
          "Command line: Unknown option '-R'. " + unknown}},
        {{"--qda"}, {"Command line: Unknown option '--qda'. " + unknown}},
        {{""}, {}},
    };
    for (const Row& row : rows) {
        log_.Clear();
        EXPECT_TRUE(Parse(row.args));
        EXPECT_EQ(log_.Texts(), row.logged) << row.args[0];
    }
    // No row passes -r, so the browser flag is still set after all of them.
    EXPECT_TRUE(app_.openBrowser);
}

TEST_F(CommandLineTest, RemoteThenHelpStopsParsing) {
    testing::internal::CaptureStdout();
    // -r comes before -h, so remote mode is logged and openBrowser is cleared first. Help then
    // ends parsing: the call returns false, prints exactly GetHelpText to stdout, and the later -p
    // 9090 is never applied.
    EXPECT_FALSE(Parse({"-r", "-h", "-p", "9090"}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), GetHelpText());
    EXPECT_FALSE(app_.openBrowser);
    EXPECT_EQ(state_.webServerPort(), 8080);
    EXPECT_EQ(log_.Texts(), std::vector<std::string>{
                                "Command line: Remote mode enabled; UI will not be shown on startup."});
}

TEST_F(CommandLineTest, ExecutablePathDecidesTheMode) {
    test::TempDir dir;
    const std::string program = (dir / "qda").string();
    // The script is marked executable with mode 0755 so that the path counts as a runnable
    // program.
    test::WriteFileBytes(program, "#!/bin/sh\n");
    ::chmod(program.c_str(), 0755);

    EXPECT_TRUE(Parse({"-e", program}));
    EXPECT_EQ(state_.qdaExecutablePath(), program);
    EXPECT_EQ(state_.operationMode(), VIVOzezazState::OperationMode::CONTROLLER);
    EXPECT_EQ(log_.Texts().front(), "Command line: QDA executable path set to " + program);

    // A later invalid path wins the mode, while the controller keeps the valid one.
    const std::string missing = (dir / "missing").string();
    EXPECT_TRUE(Parse({"--qda", missing}));
    // The state stores the rejected path as given, not the last valid one.
    EXPECT_EQ(state_.qdaExecutablePath(), missing);
    EXPECT_EQ(state_.operationMode(), VIVOzezazState::OperationMode::INTERACTIVE);
    EXPECT_EQ(app_.controller.executablePath(), program);
}

TEST(CommandLineHelp, ExactText) {
    const std::string text = GetHelpText();
    const std::string head =
        "QDA Config - Command Line Options\n"
        "==================================\n"
        "\n"
        "Usage: qdaconfig [options]\n"
        "\n"
        "Application Options:\n"
        "  -h, --help             Show this help message\n"
        "  -r, --remote           Do not show browser on startup\n"
        "  -p, --port PORT        Web server port (default: 8080)\n";
    // The help text is pinned in three pieces: the exact head at the start, the -e line followed
    // by the logging section somewhere in the middle, and the exact tail at the end. Lines between
    // these pieces are not checked.
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_NE(text.find("  -e, --qda PATH         Path to Quorrel Display App executable\n"
                        "\n"
                        "Logging Options:\n"),
              std::string::npos);
    const std::string tail =
        "  -lc, --log-console     Also output logs to console when using file logging\n"
        "\n"
        "Examples:\n"
        "  qdaconfig --port 9090\n"
        "  qdaconfig -e /path/to/qda --port 8080\n"
        "  qdaconfig --log-file app.log --log-size 5242880\n"
        "  qdaconfig --log-file app.log --log-console --log-level debug\n"
        "\n";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

}  // namespace
}  // namespace vivozezaz
