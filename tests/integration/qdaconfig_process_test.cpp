// The real qdaconfig binary, started as a user would start it: on a virtual X display and on SDL's
// offscreen driver, with the preferences folder in a temporary place.

#include <gtest/gtest.h>
#include <signal.h>

#include "fixtures/fixture_programs.h"
#include "support/running_program.h"
#include "support/temp_dir.h"

namespace vivozezaz {
namespace {

using test::RunningProgram;

class QdaconfigProcess : public ::testing::Test {
protected:
    static void SetUpTestSuite() { display_ = new test::VirtualDisplay(); }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }

    // Starts the editor on the virtual display; `driver` other than x11 picks an SDL video driver.
    std::unique_ptr<RunningProgram> Start(std::vector<std::string> args, const std::string& driver = "x11") {
        // Every run listens on a port of its own, so runs in parallel never collide.
        if (std::find(args.begin(), args.end(), "-p") == args.end()) {
            args.push_back("-p");
            args.push_back(std::to_string(test::FreePort()));
        }
        args.insert(args.begin(), VIVOZEZAZ_QDACONFIG);
        std::map<std::string, std::string> env{{"LOCALAPPDATA", dir_.path().string()},
                                               {"DISPLAY", display_->display()},
                                               {"SDL_VIDEODRIVER", driver}};
        if (driver != "x11") env["DISPLAY"] = "";
        return std::make_unique<RunningProgram>(args, env, dir_ / ("out" + std::to_string(++runs_) + ".log"));
    }

    static test::VirtualDisplay* display_;
    test::TempDir dir_;
    int runs_ = 0;
};

test::VirtualDisplay* QdaconfigProcess::display_ = nullptr;

TEST_F(QdaconfigProcess, HelpPrintsTheTextAndExitsWithOne) {
    auto program = Start({"-r", "--help"});
    EXPECT_EQ(program->WaitForExit(), 1);
    const std::string out = program->Output();
    EXPECT_NE(out.find("QDA Config - Command Line Options\n"), std::string::npos);
    EXPECT_NE(out.find("  qdaconfig --log-file app.log --log-console --log-level debug\n\n"),
              std::string::npos);
    EXPECT_EQ(out.find("Running in"), std::string::npos);  // start-up stopped at the options
}

TEST_F(QdaconfigProcess, StartsAndQuitsCleanlyOnSignals) {
    for (int signal : {SIGINT, SIGTERM}) {
        const std::string port = std::to_string(test::FreePort());
        auto program = Start({"-r", "-p", port});
        ASSERT_TRUE(program->WaitForOutput("Attempting to load template: minimal.xml")) << program->Output();
        for (const std::string& line : std::vector<std::string>{
                 "] [info] Running in INTERACTIVE mode", "] [info] SDL Video Driver: x11",
                 "] [info] Detected monitors: 1", "] [info] Monitor #1 (Primary)",
                 "] [info]   Resolution: 1920 x 1080 @ ",
                 "] [info] Command line: WebSocket port set to " + port,
                 "] [info]   Context: 2.0 (Profile: Core)"}) {
            EXPECT_TRUE(program->OutputContains(line)) << line;
        }
        program->Signal(signal);
        EXPECT_EQ(program->WaitForExit(), 0) << program->Output();
        EXPECT_TRUE(program->OutputContains("] [info] Quit requested - shutting down"));
    }
}

TEST_F(QdaconfigProcess, RunsOnTheOffscreenDriverWithoutADisplay) {
    auto program = Start({"-r"}, "offscreen");
    ASSERT_TRUE(program->WaitForOutput("Attempting to load template: minimal.xml")) << program->Output();
    EXPECT_TRUE(program->OutputContains("SDL Video Driver: offscreen"));
    program->Signal(SIGTERM);
    EXPECT_EQ(program->WaitForExit(), 0) << program->Output();
}

TEST_F(QdaconfigProcess, StaysIdleWhileNothingHappens) {
    auto program = Start({"-r"});
    // With the window shown: start-up ends with the panes of the first frame, and the first draw
    // (where the software rasteriser compiles its shaders) is given a moment before measuring.
    ASSERT_TRUE(program->WaitForOutput("Virtual pane created: Left PFD")) << program->Output();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    auto cpuTicks = [&] {
        std::ifstream stat("/proc/" + std::to_string(program->pid()) + "/stat");
        std::string field;
        long ticks = 0;
        for (int i = 1; i <= 15 && stat >> field; ++i) {
            if (i >= 14) ticks += std::stol(field);
        }
        return ticks;
    };
    const long before = cpuTicks();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // A loop that spins would use about 200 ticks here; a sleeping one almost none.
    EXPECT_LT(cpuTicks() - before, 20);
    program->Signal(SIGINT);
    EXPECT_EQ(program->WaitForExit(), 0);
}

TEST_F(QdaconfigProcess, ControllerModeSupervisesTheDisplayProgram) {
    const auto appDir = dir_ / "qda app";
    test::CopyFixtureProgram("child_runs_until_stopped", appDir / "qda");
    auto program = Start({"-r", "-e", (appDir / "qda").string()});
    ASSERT_TRUE(program->WaitForOutput(
        "Controller mode: UI will be shown only when WebSocket connections are active"))
        << program->Output();
    EXPECT_TRUE(program->OutputContains("Running in CONTROLLER mode - monitoring QDA process"));
    EXPECT_TRUE(program->OutputContains("Controller mode: Skipping window and renderer initialization"));
    ASSERT_TRUE(test::WaitUntil([&] { return test::ReadStarts(appDir).size() == 1; }));
    const auto first = test::ReadStarts(appDir)[0];
    EXPECT_EQ(first.workingDirectory, appDir.string());

    // The display program dies; the editor starts it again after its restart delay.
    ::kill(first.pid, SIGKILL);
    ASSERT_TRUE(program->WaitForOutput("QDA restart successful (attempt 1/5)", std::chrono::seconds(15)))
        << program->Output();
    ASSERT_TRUE(test::WaitUntil([&] { return test::ReadStarts(appDir).size() == 2; }));
    const int second = test::ReadStarts(appDir)[1].pid;

    program->Signal(SIGINT);
    EXPECT_EQ(program->WaitForExit(std::chrono::seconds(30)), 0) << program->Output();
    EXPECT_TRUE(program->OutputContains("Stopping QDA process and monitoring"));
    EXPECT_NE(::kill(second, 0), 0);  // the display program is gone with the editor
}

}  // namespace
}  // namespace vivozezaz
