#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/process.h"

namespace vivozezaz::platform {
namespace {

// Exit code for a child that a signal ended, as shells report it.
constexpr int kSignalExitBase = 128;

// `WaitForExit` looks at the child at growing intervals up to this one.
constexpr std::chrono::milliseconds kLongestWaitStep{10};

int ExitCodeFromStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return kSignalExitBase + WTERMSIG(status);
    return -1;
}

// Blocks until the child ends and reaps it. Runs on a detached thread for children that were forgotten
// while still running.
void ReapWhenEnded(int pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// The file actions and attributes of one spawn, released when the spawn is over.
class SpawnSettings {
public:
    SpawnSettings() {
        actionsReady_ = ::posix_spawn_file_actions_init(&actions_) == 0;
        attributesReady_ = ::posix_spawnattr_init(&attributes_) == 0;
    }
    ~SpawnSettings() {
        if (actionsReady_) ::posix_spawn_file_actions_destroy(&actions_);
        if (attributesReady_) ::posix_spawnattr_destroy(&attributes_);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    // Fills in the settings; returns 0 or the error number of the step that failed.
    int Prepare(const std::string& workingDirectory) {
        if (!actionsReady_ || !attributesReady_) return ENOMEM;
        if (!workingDirectory.empty()) {
            if (int rc = ::posix_spawn_file_actions_addchdir_np(&actions_, workingDirectory.c_str()))
                return rc;
        }
        // The child gets no open file of ours beyond the standard three: descriptors without
        // close-on-exec (a listening socket, for one) would otherwise live on in it.
        if (int rc = ::posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1)) return rc;

        // Ignored signals and the signal mask survive exec. The spawning thread may block signals or the
        // program may ignore some (SIGPIPE, typically), so the child starts from the defaults instead.
        sigset_t all;
        sigset_t none;
        ::sigfillset(&all);
        ::sigemptyset(&none);
        if (int rc = ::posix_spawnattr_setsigdefault(&attributes_, &all)) return rc;
        if (int rc = ::posix_spawnattr_setsigmask(&attributes_, &none)) return rc;
        return ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }

    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_{};
    posix_spawnattr_t attributes_{};
    bool actionsReady_ = false;
    bool attributesReady_ = false;
};

}  // namespace

Process::~Process() { Close(); }

Process::Process(Process&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)),
      reaped_(std::exchange(other.reaped_, false)),
      lost_(std::exchange(other.lost_, false)),
      exitCode_(std::exchange(other.exitCode_, 0)) {}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        Close();
        pid_ = std::exchange(other.pid_, 0);
        reaped_ = std::exchange(other.reaped_, false);
        lost_ = std::exchange(other.lost_, false);
        exitCode_ = std::exchange(other.exitCode_, 0);
    }
    return *this;
}

ProcessState Process::Query() {
    if (!valid() || lost_) return ProcessState::UNKNOWN;
    if (reaped_) return ProcessState::EXITED;

    int status = 0;
    pid_t result = 0;
    do {
        result = ::waitpid(pid_, &status, WNOHANG);
    } while (result < 0 && errno == EINTR);

    if (result == 0) return ProcessState::RUNNING;
    if (result < 0) {
        lost_ = true;
        return ProcessState::UNKNOWN;
    }
    reaped_ = true;
    exitCode_ = ExitCodeFromStatus(status);
    return ProcessState::EXITED;
}

bool Process::Signal(int signalNumber) {
    if (!valid() || lost_) return false;
    // After reaping, the id may already name an unrelated process: send nothing.
    if (reaped_) return true;
    return ::kill(pid_, signalNumber) == 0;
}

bool Process::Terminate() { return Signal(SIGTERM); }

bool Process::Kill() { return Signal(SIGKILL); }

bool Process::WaitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::chrono::milliseconds step{1};
    for (;;) {
        const ProcessState state = Query();
        if (state == ProcessState::EXITED) return true;
        if (state == ProcessState::UNKNOWN) return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(step, deadline - now));
        step = std::min(step * 2, kLongestWaitStep);
    }
}

void Process::Close() {
    if (valid() && Query() == ProcessState::RUNNING) {
        try {
            std::thread(ReapWhenEnded, pid_).detach();
        } catch (const std::system_error&) {
            // No thread to spare: the child stays a zombie after it ends, until this program ends.
        }
    }
    pid_ = 0;
    reaped_ = false;
    lost_ = false;
    exitCode_ = 0;
}

SpawnResult SpawnProcess(const std::string& path, const std::string& workingDirectory) {
    // The change of folder happens in the child before exec, so a relative path would be looked up from
    // the new folder; anchor it to ours first.
    std::error_code ec;
    std::string program = std::filesystem::absolute(path, ec).string();
    if (ec) return {Process(), ec.value()};

    SpawnSettings settings;
    if (int rc = settings.Prepare(workingDirectory)) return {Process(), rc};

    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    const int rc =
        ::posix_spawn(&pid, program.c_str(), settings.actions(), settings.attributes(), argv, environ);
    if (rc != 0) return {Process(), rc};
    return {Process(pid), 0};
}

bool IsExecutableByUser(const std::string& path) {
    return ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

}  // namespace vivozezaz::platform
