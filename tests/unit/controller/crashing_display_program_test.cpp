// A display program that crashes a second after every start: the controller restarts it five times,
// then holds it down until the restart window has run out, and then starts a new window of restarts.

#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "controller/qda_controller.h"
#include "fixtures/fixture_programs.h"
#include "support/temp_dir.h"

namespace vivozezaz {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct TimedLine {
    std::string text;
    Clock::time_point time;
};

// Keeps the default logger's messages with the moment each arrived, and restores the logger after.
class TimedLogCapture {
public:
    TimedLogCapture() : previous_(spdlog::default_logger()) {
        auto logger = std::make_shared<spdlog::logger>("timed", sink_);
        logger->set_level(spdlog::level::trace);
        spdlog::set_default_logger(logger);
    }
    ~TimedLogCapture() { spdlog::set_default_logger(previous_); }
    std::vector<TimedLine> Lines() const { return sink_->Lines(); }

private:
    class Sink : public spdlog::sinks::base_sink<std::mutex> {
    public:
        std::vector<TimedLine> Lines() {
            std::lock_guard<std::mutex> lock(mutex_);
            return lines_;
        }

    protected:
        void sink_it_(const spdlog::details::log_msg& msg) override {
            lines_.push_back({std::string(msg.payload.data(), msg.payload.size()), Clock::now()});
        }
        void flush_() override {}

    private:
        std::vector<TimedLine> lines_;
    };

    std::shared_ptr<spdlog::logger> previous_;
    std::shared_ptr<Sink> sink_ = std::make_shared<Sink>();
};

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

TEST(CrashingDisplayProgram, IsRestartedFiveTimesThenHeldUntilTheWindowRunsOut) {
    test::TempDir dir;
    const auto folder = dir / "qda";
    const std::string program = (folder / "viewer").string();
    test::CopyFixtureProgram("child_crashes_after_a_second", program);
    TimedLogCapture logs;
    VIVOzezazState state({}, {});

    // Quick restarts, and a window that the five restarts of a program living one second fill well
    // before it ends.
    QDAController::Timing timing;
    timing.pollInterval = 50ms;
    timing.restartDelay = 100ms;
    timing.restartWindow = 8s;
    timing.terminationWaits = {300ms, 300ms, 300ms};
    QDAController controller(timing);
    ASSERT_TRUE(controller.SetExecutablePath(program, state));
    ASSERT_TRUE(controller.StartProcess());
    controller.StartMonitoring(nullptr);

    const auto successes = [&] {
        std::vector<TimedLine> found;
        for (const TimedLine& line : logs.Lines()) {
            if (StartsWith(line.text, "QDA restart successful")) found.push_back(line);
        }
        return found;
    };
    ASSERT_TRUE(test::WaitUntil([&] { return successes().size() == 6; }, 30s));
    controller.StopMonitoring();
    // Seven starts in all; the last child records its start a moment after the restart is reported.
    EXPECT_TRUE(test::WaitUntil([&] { return test::ReadStarts(folder).size() == 7; }));
    ASSERT_TRUE(controller.StopProcess());

    const std::vector<TimedLine> lines = logs.Lines();
    const std::vector<TimedLine> restarts = successes();
    std::vector<std::string> texts;
    for (const TimedLine& line : restarts) texts.push_back(line.text);
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "QDA restart successful (attempt 1/5)", "QDA restart successful (attempt 2/5)",
                         "QDA restart successful (attempt 3/5)", "QDA restart successful (attempt 4/5)",
                         "QDA restart successful (attempt 5/5)", "QDA restart successful (attempt 1/5)"}));

    // Each run lasted its second: the crash, not the start, ended it.
    for (std::size_t i = 1; i < 5; ++i) EXPECT_GE(restarts[i].time - restarts[i - 1].time, 1s);

    // The window opened with the first crash; the program stayed down from the sixth crash until the
    // window had run out, and the limit was reported on every look in between.
    const auto firstExit = std::find_if(lines.begin(), lines.end(), [](const TimedLine& line) {
        return StartsWith(line.text, "QDA process exited, restarting in ");
    });
    ASSERT_NE(firstExit, lines.end());
    EXPECT_GE(restarts[5].time - firstExit->time, timing.restartWindow);
    const auto held = std::count_if(lines.begin(), lines.end(), [&](const TimedLine& line) {
        return StartsWith(line.text, "QDA process exceeded maximum restart attempts (5 in ") &&
               line.time > restarts[4].time && line.time < restarts[5].time;
    });
    EXPECT_GE(held, 10);

    // Every crashed child was reaped.
    const auto starts = test::ReadStarts(folder);
    EXPECT_EQ(starts.size(), 7u);
    for (const auto& start : starts) EXPECT_TRUE(test::IsCollected(start.pid)) << start.pid;
}

}  // namespace
}  // namespace vivozezaz
