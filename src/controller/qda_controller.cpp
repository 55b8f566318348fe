/*
 * Launches and supervises the external display program in controller mode. SetExecutablePath
 * validates a path and switches the shared state's mode. StartProcess stops any earlier instance
 * and spawns the program from its own folder, while StopProcess escalates from a termination
 * request through timed waits to a forced kill. A monitoring thread wakes every poll interval;
 * when the program has exited, it waits the restart delay and starts it again, allowing at most
 * MAX_RESTARTS successful restarts per restart window. processMutex_ serialises the thread's check
 * and restart, and wakeMutex_ with wake_ lets StopMonitoring cut a poll sleep short.
 */
#include "controller/qda_controller.h"

#include <spdlog/spdlog.h>

#include <filesystem>
#include <system_error>
#include <utility>

namespace vivozezaz {
namespace {

using Clock = std::chrono::steady_clock;

// Truncates toward zero, so 59.9 seconds is logged as 59.
long long WholeSeconds(Clock::duration duration) {
    return std::chrono::duration_cast<std::chrono::seconds>(duration).count();
}

}  // namespace

QDAController::QDAController() : QDAController(Timing{}) {}

QDAController::QDAController(const Timing& timing) : timing_(timing) {}

QDAController::~QDAController() {
    // Monitoring is stopped first so the thread cannot restart the program while it is being shut
    // down.
    StopMonitoring();
    StopProcess();
}

bool QDAController::IsValidExecutable(const std::string& path) {
    std::error_code ec;
    // The error_code overload reports a missing path as a not-found status instead of throwing.
    // status follows symlinks, so a link to a regular file passes.
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) {
        spdlog::warn("QDA executable not found: {}", path);
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        spdlog::warn("QDA path is not a regular file: {}", path);
        return false;
    }
    // On this system a program is recognised by its execute permission, not by its file name.
    if (!platform::IsExecutableByUser(path)) {
        spdlog::warn("QDA executable is not executable: {}", path);
        return false;
    }
    return true;
}

bool QDAController::SetExecutablePath(const std::string& path, VIVOzezazState& state) {
    if (!IsValidExecutable(path)) {
        spdlog::warn("Invalid or non-existent QDA executable; staying in interactive mode: {}", path);
        // On failure the mode is forced back to interactive, and the previously stored path is
        // left as it was.
        state.setOperationMode(VIVOzezazState::OperationMode::INTERACTIVE);
        return false;
    }
    state.setOperationMode(VIVOzezazState::OperationMode::CONTROLLER);
    executablePath_ = path;
    spdlog::info("Entering controller mode for QDA: {}", path);
    return true;
}

bool QDAController::StartProcess() {
    if (executablePath_.empty()) return false;
    // Keeps only one child tracked at a time: a running earlier instance is ended first, and with
    // no instance this returns true at once.
    if (!StopProcess()) {
        spdlog::error("Cannot start new QDA process - old instance still running and won't shut down");
        return false;
    }

    // For example, "/opt/qda/bin/qda" runs with "/opt/qda/bin" as its working directory.
    const std::string workingDirectory = std::filesystem::path(executablePath_).parent_path().string();
    platform::SpawnResult started = platform::SpawnProcess(executablePath_, workingDirectory);
    if (!started.process.valid()) {
        spdlog::error("Failed to start QDA process (error {}): {}", started.error, executablePath_);
        return false;
    }
    process_ = std::move(started.process);
    spdlog::info("QDA process started (PID: {}) from directory: {}", process_.pid(), workingDirectory);
    return true;
}

// UNKNOWN counts as not ended, so a failed query keeps StopProcess escalating.
bool QDAController::ProcessHasEnded() { return process_.Query() == platform::ProcessState::EXITED; }

bool QDAController::StopProcess() {
    if (!process_.valid()) return true;

    spdlog::info("Stopping QDA process (graceful termination)");
    process_.Terminate();
    // This first wait uses the fixed grace period; timing_.terminationWaits supplies the waits of
    // the numbered attempts.
    process_.WaitForExit(kTerminationGrace);

    const std::size_t attempts = timing_.terminationWaits.size();
    // With three waits, attempts 1 and 2 each check and then wait. Attempt 3 checks, kills and
    // waits, and the check after the loop reports success as attempt 3.
    for (std::size_t attempt = 1; attempt <= attempts; ++attempt) {
        if (ProcessHasEnded()) {
            process_.Close();
            spdlog::info("QDA process terminated successfully (attempt {})", attempt);
            return true;
        }
        // A program that ignores the request is ended by force before the last wait.
        if (attempt == attempts) process_.Kill();
        process_.WaitForExit(timing_.terminationWaits[attempt - 1]);
    }
    // After the forced end the last wait normally sees the program go; that still counts as the last
    // attempt.
    if (ProcessHasEnded()) {
        process_.Close();
        spdlog::info("QDA process terminated successfully (attempt {})", attempts);
        return true;
    }

    spdlog::error("QDA process still running after 3 termination attempts");
    // The handle is closed even here, so the controller stops tracking that program and a later
    // StartProcess goes ahead.
    process_.Close();
    return false;
}

bool QDAController::IsProcessRunning() const {
    if (!process_.valid()) return false;
    switch (process_.Query()) {
        case platform::ProcessState::RUNNING:
            return true;
        case platform::ProcessState::EXITED:
            return false;
        case platform::ProcessState::UNKNOWN:
            break;
    }
    spdlog::error("Failed to get QDA process exit code");
    return false;
}

void QDAController::StartMonitoring(void* userData) {
    // A second call while a thread is running does nothing. StopMonitoring joins the thread, so a
    // later start creates a new one, and resetting the flag lets its loop run.
    if (monitorThread_.joinable()) return;
    stopRequested_ = false;
    monitorThread_ = std::thread(&QDAController::MonitoringThreadLoop, this, userData);
}

void QDAController::StopMonitoring() {
    {
        // Set under the wake lock so that a poll sleep about to begin cannot miss the wake-up.
        std::lock_guard<std::mutex> lock(wakeMutex_);
        stopRequested_ = true;
    }
    wake_.notify_all();
    if (monitorThread_.joinable()) monitorThread_.join();
}

bool QDAController::SleepPollInterval() {
    std::unique_lock<std::mutex> lock(wakeMutex_);
    // Returns true only when woken with stopRequested_ set. A plain timeout returns false, and the
    // predicate absorbs spurious wake-ups.
    return wake_.wait_for(lock, timing_.pollInterval, [this] { return stopRequested_.load(); });
}

QDAController::WatchVerdict QDAController::CheckProcessAndCountRestart(std::int32_t& attempt) {
    std::lock_guard<std::mutex> lock(processMutex_);
    // An invalid handle, whether never started or already closed, falls through and is treated
    // like an exited program.
    if (process_.valid()) {
        const platform::ProcessState state = process_.Query();
        if (state == platform::ProcessState::RUNNING) return WatchVerdict::KEEP_WATCHING;
        if (state == platform::ProcessState::UNKNOWN) spdlog::error("Failed to get QDA process exit code");
    }

    const Clock::time_point now = Clock::now();
    const Clock::duration elapsed = now - restartWindowStart_;
    // An elapsed window older than restartWindow starts a new window, so the counter limits
    // restarts within one window rather than over the whole run.
    if (elapsed > timing_.restartWindow) {
        restartCount_ = 0;
        restartWindowStart_ = now;
        attempt = 1;
    } else if (restartCount_ >= MAX_RESTARTS) {
        spdlog::error("QDA process exceeded maximum restart attempts ({} in {} seconds)", restartCount_,
                      WholeSeconds(elapsed));
        return WatchVerdict::KEEP_WATCHING;
    } else {
        attempt = restartCount_ + 1;
    }
    return WatchVerdict::RESTART;
}

void QDAController::RestartAfterExit() {
    std::lock_guard<std::mutex> lock(processMutex_);
    if (StartProcess()) {
        // Only successful starts are counted, so failed attempts do not use up the allowance.
        ++restartCount_;
        spdlog::info("QDA restart successful (attempt {}/{})", restartCount_, MAX_RESTARTS);
    } else {
        spdlog::error("Failed to restart QDA process");
    }
}

void QDAController::MonitoringThreadLoop(void* /*userData*/) {
    while (!stopRequested_) {
        // Sleeping before the first check gives a freshly started program one full interval before
        // it is judged.
        if (SleepPollInterval()) return;

        std::int32_t attempt = 0;
        if (CheckProcessAndCountRestart(attempt) == WatchVerdict::KEEP_WATCHING) continue;

        spdlog::warn("QDA process exited, restarting in {} seconds (attempt {}/{})",
                     WholeSeconds(timing_.restartDelay), attempt, MAX_RESTARTS);
        // The restart delay is always slept in full, even when monitoring is asked to end meanwhile.
        std::this_thread::sleep_for(timing_.restartDelay);
        // Checked again after the uninterruptible delay, so a stop requested meanwhile prevents
        // the restart.
        if (stopRequested_) return;

        RestartAfterExit();
    }
}

}  // namespace vivozezaz
