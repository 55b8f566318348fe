#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "config/qda_config_state.h"
#include "platform/process.h"

namespace vivozezaz {

// Supervises the display program in controller mode: checks the executable's path, starts the program
// from its own folder, watches it on a thread of its own, restarts it when it exits (at most
// MAX_RESTARTS times within one restart window) and stops it, first asking and in the end by force.
//
// Locking: `processMutex()` serialises every exit check, restart and change of the process and the
// restart bookkeeping. `StartProcess` and `StopProcess` take no lock themselves; while monitoring runs,
// a caller on another thread holds `processMutex()` around them. Before monitoring starts and after
// `StopMonitoring` has returned no lock is needed.
class QDAController {
public:
    // The waits of the controller. The defaults are the ones the program uses; tests shorten them.
    struct Timing {
        std::chrono::milliseconds pollInterval{1000};     // between two looks at the running program
        std::chrono::milliseconds restartDelay{5000};     // after an exit, before the restart
        std::chrono::milliseconds restartWindow{120000};  // span within which restarts are limited
        // How long each of the three stop attempts waits for the program to end.
        std::array<std::chrono::milliseconds, 3> terminationWaits{std::chrono::milliseconds{2000},
                                                                  std::chrono::milliseconds{3000},
                                                                  std::chrono::milliseconds{5000}};
    };

    static constexpr std::int32_t MAX_RESTARTS = 5;

    // A termination signal takes effect a moment after it was sent. The first stop attempt waits up to
    // this long for it, so that a program that ends on the signal is reported at attempt 1.
    static constexpr std::chrono::milliseconds kTerminationGrace{200};

    QDAController();
    explicit QDAController(const Timing& timing);
    // Ends monitoring and then stops the program.
    ~QDAController();
    QDAController(const QDAController&) = delete;
    QDAController& operator=(const QDAController&) = delete;

    // True for an existing regular file that this user may execute; logs a warning saying why not.
    static bool IsValidExecutable(const std::string& path);

    // Keeps a valid path and sets the state's mode to CONTROLLER; an invalid one sets INTERACTIVE and
    // leaves any earlier valid path in place. Returns whether the path was valid.
    bool SetExecutablePath(const std::string& path, VIVOzezazState& state);

    // Stops any program still known, then starts a new one from the executable's folder.
    // False without a message when no path is set.
    bool StartProcess();
    // Ends the known program. True when none is left running (also when there was none).
    bool StopProcess();
    // Whether the known program is still running; false when none is known.
    bool IsProcessRunning() const;

    // Starts the monitoring thread; `userData` is handed to the loop, which does not use it.
    // Does nothing while monitoring already runs.
    void StartMonitoring(void* userData);
    // Asks the monitoring thread to end and waits for it. During a restart delay this takes the rest of
    // the delay plus one start.
    void StopMonitoring();
    // The body of the monitoring thread.
    void MonitoringThreadLoop(void* userData);

    const std::string& executablePath() const { return executablePath_; }
    std::mutex& processMutex() { return processMutex_; }

private:
    // Outcome of one look at the program from the monitoring thread.
    enum class WatchVerdict { KEEP_WATCHING, RESTART };

    bool ProcessHasEnded();
    WatchVerdict CheckProcessAndCountRestart(std::int32_t& attempt);
    void RestartAfterExit();
    // Sleeps one poll interval; wakes early when monitoring is asked to end. True when it was.
    bool SleepPollInterval();

    std::string executablePath_;
    // Reading the exit state reaps an ended child and records that in the handle, even in a const query.
    mutable platform::Process process_;
    std::chrono::steady_clock::time_point restartWindowStart_{};
    std::int32_t restartCount_ = 0;
    std::atomic<bool> stopRequested_{false};
    std::thread monitorThread_;
    std::mutex processMutex_;

    Timing timing_;
    std::mutex wakeMutex_;
    std::condition_variable wake_;
};

}  // namespace vivozezaz
