/*
 * Tests the QDA controller by running small helper programs copied into a temporary folder, then
 * checking the captured log lines and the start records each helper writes. The test fixture swaps
 * spdlog's default logger for one that feeds a collecting sink in SetUp and puts the old logger
 * back in TearDown, so each test reads only its own messages. The tests cover path validation,
 * starting and replacing a process, and stopping it in stages. They also cover the monitoring
 * thread's restart count per time window, under the short timings from FastTiming. ReadStarts and
 * IsCollected confirm that every child was started and later reaped.
 */
#include "controller/qda_controller.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fixtures/fixture_programs.h"
#include "support/temp_dir.h"

namespace vivozezaz {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Level = spdlog::level::level_enum;
using test::CopyFixtureProgram;
using test::IsCollected;
using test::ReadStarts;
using test::TempDir;
using test::WaitUntil;

// One captured message. The steady-clock time is taken when the sink receives it, so tests can
// order and space restarts.
struct LogLine {
    Level level;
    std::string text;
    Clock::time_point time;
};

// Keeps every message logged through the default logger, with the moment it arrived.
class CollectingSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    // Returns a copy taken under the sink's lock, so a test can walk the lines while the
    // monitoring thread keeps logging.
    std::vector<LogLine> lines() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    // Lets a test that loops over cases read only the lines logged since the current case began.
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.clear();
    }

protected:
    // base_sink calls this with mutex_ already held, which is why no lock is taken here.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        lines_.push_back({msg.level, std::string(msg.payload.data(), msg.payload.size()), Clock::now()});
    }
    // Lines stay in memory only, so there is nothing to flush.
    void flush_() override {}

private:
    std::vector<LogLine> lines_;
};

// With start position 0, rfind only checks a match at the very beginning, so this is true exactly
// when text begins with prefix. An empty prefix always matches.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// For example, attempt 3 gives "QDA restart successful (attempt 3/5)". The fixed "/5" is the
// restart limit these tests expect.
std::string RestartSuccess(int attempt) {
    return "QDA restart successful (attempt " + std::to_string(attempt) + "/5)";
}

// A prefix is matched instead of the whole message because the rest of the text carries the delay
// and the attempt.
const std::string kExitedPrefix = "QDA process exited, restarting in ";
// The limit count and the window length follow this prefix, for example "5 in ".
const std::string kExceededPrefix = "QDA process exceeded maximum restart attempts (";

// Short waits so that restarts and stops happen within a fraction of a second. The first stop wait is
// long enough for the child that needs 600 ms to end after SIGTERM.
QDAController::Timing FastTiming() {
    QDAController::Timing timing;
    timing.pollInterval = 20ms;
    timing.restartDelay = 50ms;
    // Two seconds is long compared with five restarts 50 ms apart, so a child that exits at once
    // reaches the limit well inside one window.
    timing.restartWindow = 2s;
    // Three waits, one per stop attempt, matching the attempts 1 to 3 that
    // StopReportsTheAttemptThatFoundTheProcessGone expects.
    timing.terminationWaits = {1000ms, 300ms, 300ms};
    return timing;
}

class QDAControllerTest : public ::testing::Test {
protected:
    // The trace level lets messages of every level reach the sink. The previous logger is kept so
    // TearDown can restore it.
    void SetUp() override {
        previousLogger_ = spdlog::default_logger();
        auto logger = std::make_shared<spdlog::logger>("test", sink_);
        logger->set_level(spdlog::level::trace);
        spdlog::set_default_logger(logger);
    }
    // Restoring the logger means later tests do not write into a sink that belongs to a finished
    // fixture.
    void TearDown() override { spdlog::set_default_logger(previousLogger_); }

    // Copies a fixture program into this test's folder and returns its path.
    std::string Install(const std::string& program, const std::string& relativePath) {
        // relativePath may contain a subfolder, for example "qda/viewer". That folder is the one
        // the tests later pass to ReadStarts.
        const fs::path path = dir_ / relativePath;
        CopyFixtureProgram(program, path);
        return path.string();
    }

    std::vector<LogLine> Lines() { return sink_->lines(); }

    // Filters on the exact level, so an error line never appears in Texts(Level::warn).
    std::vector<std::string> Texts(Level level) {
        std::vector<std::string> texts;
        for (const LogLine& line : Lines()) {
            if (line.level == level) texts.push_back(line.text);
        }
        return texts;
    }

    // Counts over one snapshot of the lines, across all levels.
    std::size_t CountStartingWith(const std::string& prefix) {
        const auto lines = Lines();
        return std::count_if(lines.begin(), lines.end(),
                             [&](const LogLine& line) { return StartsWith(line.text, prefix); });
    }

    // Compares the whole text, not a prefix.
    bool Logged(Level level, const std::string& text) {
        const auto texts = Texts(level);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    TempDir dir_;
    // A separate state for each test. SetExecutablePath switches its operation mode.
    VIVOzezazState state_{{}, {}};
    // Created together with the fixture so that SetUp can attach the same sink to the new logger.
    std::shared_ptr<CollectingSink> sink_ = std::make_shared<CollectingSink>();

private:
    std::shared_ptr<spdlog::logger> previousLogger_;
};

TEST_F(QDAControllerTest, ValidatesExistenceTypeAndExecutePermission) {
    const std::string executable = Install("child_exits_at_once", "viewer");
    // An upper-case ".EXE" name is still accepted, because validity comes from the file's type and
    // execute permission, not its name.
    const std::string upperCaseName = Install("child_exits_at_once", "Viewer.EXE");
    const std::string plainFile = (dir_ / "viewer.exe").string();
    test::WriteFileBytes(plainFile, "not a program");
    ::chmod(plainFile.c_str(), 0644);
    const std::string missing = (dir_ / "missing").string();
    const std::string folder = dir_.path().string();

    struct Case {
        std::string path;
        bool valid;
        // An empty warning means the case must log no warning lines at all.
        std::string warning;  // empty: none
    };
    const Case cases[] = {
        {missing, false, "QDA executable not found: " + missing},
        {"", false, "QDA executable not found: "},
        {folder, false, "QDA path is not a regular file: " + folder},
        {plainFile, false, "QDA executable is not executable: " + plainFile},
        {executable, true, ""},
        {upperCaseName, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Clearing before each case means Texts(Level::warn) holds only this case's warning.
        sink_->clear();
        // IsValidExecutable is called without a controller, so it depends only on the path.
        EXPECT_EQ(QDAController::IsValidExecutable(c.path), c.valid);
        const std::vector<std::string> expected =
            c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning};
        EXPECT_EQ(Texts(Level::warn), expected);
    }
}

TEST_F(QDAControllerTest, SetExecutablePathSetsTheModeAndKeepsTheLastValidPath) {
    const std::string valid = Install("child_exits_at_once", "viewer");
    const std::string missing = (dir_ / "missing").string();
    QDAController controller(FastTiming());

    EXPECT_TRUE(controller.SetExecutablePath(valid, state_));
    EXPECT_EQ(state_.operationMode(), VIVOzezazState::OperationMode::CONTROLLER);
    EXPECT_EQ(controller.executablePath(), valid);
    EXPECT_TRUE(Logged(Level::info, "Entering controller mode for QDA: " + valid));

    sink_->clear();
    // A rejected path switches the mode back to interactive but keeps the last valid path.
    EXPECT_FALSE(controller.SetExecutablePath(missing, state_));
    EXPECT_EQ(state_.operationMode(), VIVOzezazState::OperationMode::INTERACTIVE);
    EXPECT_EQ(controller.executablePath(), valid);
    // Two warnings, in this order: first the validator's, then SetExecutablePath's own.
    EXPECT_EQ(Texts(Level::warn),
              (std::vector<std::string>{
                  "QDA executable not found: " + missing,
                  "Invalid or non-existent QDA executable; staying in interactive mode: " + missing,
              }));
}

TEST_F(QDAControllerTest, WithoutPathOrProcessStartFailsAndStopSucceedsSilently) {
    QDAController controller(FastTiming());
    // With no path set, start fails. Stop succeeds because there is nothing to stop, and nothing
    // is logged at any level.
    EXPECT_FALSE(controller.StartProcess());
    EXPECT_TRUE(controller.StopProcess());
    EXPECT_FALSE(controller.IsProcessRunning());
    EXPECT_TRUE(Lines().empty());
}

TEST_F(QDAControllerTest, StartsInTheExecutablesFolderAndReplacesTheOldProcess) {
    // The folder and the program name contain a space and a semicolon. The start record and the
    // log line must show them unchanged.
    const fs::path folder = dir_ / "QDA dir;x";
    const std::string program = Install("child_runs_until_stopped", "QDA dir;x/a b;echo x");
    // Declared outside the block so the child can be checked after the controller has been
    // destroyed.
    int secondPid = 0;
    {
        QDAController controller(FastTiming());
        ASSERT_TRUE(controller.SetExecutablePath(program, state_));

        ASSERT_TRUE(controller.StartProcess());
        ASSERT_TRUE(WaitUntil([&] { return ReadStarts(folder).size() == 1; }));
        const int firstPid = ReadStarts(folder)[0].pid;
        // Compared with the canonical path, so symbolic links in the temporary folder cannot cause
        // a mismatch.
        EXPECT_EQ(ReadStarts(folder)[0].workingDirectory, fs::canonical(folder).string());
        EXPECT_TRUE(Logged(Level::info, "QDA process started (PID: " + std::to_string(firstPid) +
                                            ") from directory: " + folder.string()));
        EXPECT_TRUE(controller.IsProcessRunning());

        // Starting while a child runs first terminates and reaps the old child (attempt 1), then
        // starts a new one.
        ASSERT_TRUE(controller.StartProcess());
        ASSERT_TRUE(WaitUntil([&] { return ReadStarts(folder).size() == 2; }));
        secondPid = ReadStarts(folder)[1].pid;
        EXPECT_TRUE(Logged(Level::info, "QDA process terminated successfully (attempt 1)"));
        EXPECT_TRUE(IsCollected(firstPid));
        // Signal 0 sends nothing and only checks that the second child still exists.
        EXPECT_EQ(::kill(secondPid, 0), 0);
        EXPECT_TRUE(controller.IsProcessRunning());
    }
    // The controller's end stops its process.
    EXPECT_TRUE(IsCollected(secondPid));
}

TEST_F(QDAControllerTest, StopReportsTheAttemptThatFoundTheProcessGone) {
    struct Case {
        const char* program;
        int attempt;
    };
    // The slow child ends 600 ms after SIGTERM: after the first check, within the first wait.
    static_assert(QDAController::kTerminationGrace < 600ms);
    // A child that ignores SIGTERM ends only on attempt 3, so stopping must go past the first two
    // steps.
    const Case cases[] = {
        {"child_runs_until_stopped", 1},
        {"child_slow_to_stop", 2},
        {"child_ignores_sigterm", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        sink_->clear();
        // Each case gets its own folder, so ReadStarts sees only this case's child.
        const fs::path folder = dir_ / c.program;
        QDAController controller(FastTiming());
        ASSERT_TRUE(
            controller.SetExecutablePath(Install(c.program, std::string(c.program) + "/qda"), state_));
        ASSERT_TRUE(controller.StartProcess());
        ASSERT_TRUE(WaitUntil([&] { return ReadStarts(folder).size() == 1; }));
        const int pid = ReadStarts(folder)[0].pid;

        EXPECT_TRUE(controller.StopProcess());
        EXPECT_TRUE(Logged(
            Level::info, "QDA process terminated successfully (attempt " + std::to_string(c.attempt) + ")"));
        // No error lines: even a slow or stubborn child counts as a normal stop.
        EXPECT_TRUE(Texts(Level::err).empty());
        EXPECT_FALSE(controller.IsProcessRunning());
        EXPECT_TRUE(IsCollected(pid));
    }
}

TEST_F(QDAControllerTest, MonitoringLeavesARunningProcessAndARestartUnderTheLockAlone) {
    const fs::path folder = dir_ / "qda";
    QDAController controller(FastTiming());
    ASSERT_TRUE(controller.SetExecutablePath(Install("child_runs_until_stopped", "qda/viewer"), state_));
    ASSERT_TRUE(controller.StartProcess());
    controller.StartMonitoring(nullptr);
    controller.StartMonitoring(nullptr);  // a second call while monitoring runs changes nothing
    std::this_thread::sleep_for(300ms);

    {
        // The restart after a save, as the main thread does it.
        std::lock_guard<std::mutex> lock(controller.processMutex());
        ASSERT_TRUE(controller.StartProcess());
    }
    std::this_thread::sleep_for(300ms);
    controller.StopMonitoring();

    // Two starts: the first one and the restart under the lock. The monitor started nothing.
    EXPECT_EQ(ReadStarts(folder).size(), 2u);
    EXPECT_EQ(CountStartingWith(kExitedPrefix), 0u);
    EXPECT_TRUE(controller.IsProcessRunning());
}

TEST_F(QDAControllerTest, StopMonitoringDoesNotWaitOutThePollInterval) {
    QDAController::Timing timing = FastTiming();
    // With a 60 s poll interval, returning within 5 s shows that StopMonitoring interrupts the
    // monitor's wait instead of sleeping it out.
    timing.pollInterval = 60s;
    QDAController controller(timing);
    ASSERT_TRUE(controller.SetExecutablePath(Install("child_runs_until_stopped", "qda/viewer"), state_));
    ASSERT_TRUE(controller.StartProcess());
    controller.StartMonitoring(nullptr);

    const auto before = Clock::now();
    controller.StopMonitoring();
    EXPECT_LT(Clock::now() - before, 5s);
}

TEST_F(QDAControllerTest, RestartsAtMostMaxRestartsTimesPerWindow) {
    const fs::path folder = dir_ / "qda";
    const QDAController::Timing timing = FastTiming();
    QDAController controller(timing);
    ASSERT_TRUE(controller.SetExecutablePath(Install("child_exits_at_once", "qda/viewer"), state_));
    ASSERT_TRUE(controller.StartProcess());
    controller.StartMonitoring(nullptr);

    // Runs until the first restart of the next window: a first attempt after the limit was reached.
    const auto nextWindowStarted = [&] {
        // Finds the first "limit exceeded" line, then looks for an attempt-1 success after it,
        // which marks the start of a new window.
        const auto lines = Lines();
        const auto exceeded = std::find_if(
            lines.begin(), lines.end(), [](const LogLine& l) { return StartsWith(l.text, kExceededPrefix); });
        return std::any_of(exceeded, lines.end(),
                           [](const LogLine& l) { return l.text == RestartSuccess(1); });
    };
    ASSERT_TRUE(WaitUntil(nextWindowStarted, 20s));
    controller.StopMonitoring();
    const auto lines = Lines();
    // Let the last child record its start before it is stopped.
    const std::size_t successes = static_cast<std::size_t>(CountStartingWith("QDA restart successful"));
    EXPECT_TRUE(WaitUntil([&] { return ReadStarts(folder).size() == 1 + successes; }));
    ASSERT_TRUE(controller.StopProcess());

    std::vector<std::size_t> successAt;
    std::vector<std::size_t> exitedAt;
    std::vector<std::size_t> exceededAt;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (StartsWith(lines[i].text, "QDA restart successful")) successAt.push_back(i);
        if (StartsWith(lines[i].text, kExitedPrefix)) exitedAt.push_back(i);
        if (StartsWith(lines[i].text, kExceededPrefix)) exceededAt.push_back(i);
    }
    ASSERT_GE(successAt.size(), 6u);
    // The first five successes count attempts 1 to 5. The sixth counts from 1 again, in the new
    // window.
    for (int n = 0; n < 6; ++n) EXPECT_EQ(lines[successAt[n]].text, RestartSuccess(n < 5 ? n + 1 : 1));

    // The limit holds the program down, with the message repeated on every poll, until the window ends.
    ASSERT_GE(exceededAt.size(), 2u);
    // Every limit message lies strictly between the fifth and the sixth success.
    EXPECT_GT(exceededAt.front(), successAt[4]);
    EXPECT_LT(exceededAt.back(), successAt[5]);
    for (std::size_t at : exceededAt) {
        EXPECT_EQ(lines[at].level, Level::err);
        EXPECT_TRUE(StartsWith(lines[at].text, kExceededPrefix + "5 in ")) << lines[at].text;
    }
    ASSERT_GE(exitedAt.size(), 6u);
    // The sixth exit report comes at least 2 s − 50 ms = 1950 ms after the first one. The first
    // exit opened the window, and 50 ms is the restart delay.
    EXPECT_GE(lines[exitedAt[5]].time - lines[exitedAt[0]].time, timing.restartWindow - 50ms);

    // Every child was reaped.
    const auto starts = ReadStarts(folder);
    for (const auto& start : starts) EXPECT_TRUE(IsCollected(start.pid)) << start.pid;
}

TEST_F(QDAControllerTest, FailedRestartsAreRetriedWithoutBeingCounted) {
    const std::string program = Install("child_exits_at_once", "qda/viewer");
    const fs::path hidden = dir_ / "hidden";
    QDAController controller(FastTiming());
    ASSERT_TRUE(controller.SetExecutablePath(program, state_));
    ASSERT_TRUE(controller.StartProcess());
    // The program is moved away after its first start, so every restart fails with ENOENT until it
    // is moved back.
    fs::rename(program, hidden);
    controller.StartMonitoring(nullptr);

    // Wait for three failed restarts before making the program available again.
    ASSERT_TRUE(WaitUntil([&] { return CountStartingWith("Failed to restart QDA process") >= 3; }));
    fs::rename(hidden, program);
    ASSERT_TRUE(WaitUntil([&] { return CountStartingWith("QDA restart successful") >= 1; }));
    controller.StopMonitoring();
    controller.StopProcess();

    EXPECT_TRUE(
        Logged(Level::err, "Failed to start QDA process (error " + std::to_string(ENOENT) + "): " + program));
    std::size_t attemptsBeforeSuccess = 0;
    for (const LogLine& line : Lines()) {
        if (StartsWith(line.text, "QDA restart successful")) {
            EXPECT_EQ(line.text, RestartSuccess(1));
            break;
        }
        // Every "exited" line before the first success still says attempt 1/5, so failed restarts
        // do not use up the limit.
        if (StartsWith(line.text, kExitedPrefix)) {
            ++attemptsBeforeSuccess;
            EXPECT_TRUE(line.text.ends_with("(attempt 1/5)")) << line.text;
        }
    }
    // At least four tries at attempt 1: the three failures waited for above, plus the one that
    // succeeded.
    EXPECT_GE(attemptsBeforeSuccess, 4u);
}

TEST_F(QDAControllerTest, StopMonitoringDuringTheRestartDelayWaitsItOutAndStartsNothing) {
    const fs::path folder = dir_ / "qda";
    QDAController::Timing timing = FastTiming();
    // A one-second delay leaves time to stop monitoring while a restart is still pending.
    timing.restartDelay = 1s;
    QDAController controller(timing);
    ASSERT_TRUE(controller.SetExecutablePath(Install("child_exits_at_once", "qda/viewer"), state_));
    ASSERT_TRUE(controller.StartProcess());
    controller.StartMonitoring(nullptr);

    ASSERT_TRUE(WaitUntil([&] { return CountStartingWith(kExitedPrefix) == 1; }));
    controller.StopMonitoring();
    const auto stopped = Clock::now();

    const auto lines = Lines();
    const auto exited = std::find_if(lines.begin(), lines.end(),
                                     [](const LogLine& l) { return StartsWith(l.text, kExitedPrefix); });
    ASSERT_NE(exited, lines.end());
    // StopMonitoring returned no earlier than one restart delay after the exit line, so it waited
    // out the pending delay.
    EXPECT_GE(stopped - exited->time, timing.restartDelay);
    // Only the first start ever happened: the pending restart was dropped.
    EXPECT_EQ(CountStartingWith("QDA process started"), 1u);
    EXPECT_EQ(ReadStarts(folder).size(), 1u);
    EXPECT_FALSE(controller.IsProcessRunning());
}

}  // namespace
}  // namespace vivozezaz
