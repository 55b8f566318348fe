#pragma once

#include <chrono>
#include <string>

namespace vivozezaz::platform {

// What a look at a child process found.
enum class ProcessState {
    RUNNING,  // the child has not ended yet
    EXITED,   // the child has ended and its exit code is known
    UNKNOWN,  // the look failed: the child is no longer ours to watch (someone else collected it)
};

struct SpawnResult;
SpawnResult SpawnProcess(const std::string& path, const std::string& workingDirectory);

// A child process started by `SpawnProcess`, known by its process id.
//
// The handle is the only thing that collects the child's exit status: `Query` and `WaitForExit` reap an
// ended child at once, so no zombie is left behind, and the exit code is kept for later calls. Once the
// child is reaped its id may belong to another process, so `Terminate` and `Kill` then send nothing.
// This only works while nobody else in the program collects children (no `waitpid(-1, ...)` and SIGCHLD
// not set to be ignored); if someone does, `Query` reports UNKNOWN from then on.
//
// A handle is move-only and not safe for use from several threads at once; its owner serialises calls.
class Process {
public:
    Process() = default;
    ~Process();
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // True while a child is held; false for an empty or closed handle.
    bool valid() const { return pid_ > 0; }
    int pid() const { return pid_; }
    // The exit code once `Query` has reported EXITED: the child's exit status, or 128 plus the signal
    // number for a child that a signal ended (as shells report it).
    int exitCode() const { return exitCode_; }

    // Looks, without blocking, whether the child has ended; reaps it if so.
    ProcessState Query();
    // Asks the child to end (SIGTERM). True when the signal was sent or the child had already ended.
    bool Terminate();
    // Ends the child by force (SIGKILL). True when the signal was sent or the child had already ended.
    bool Kill();
    // Waits up to `timeout` for the child to end. True when it has ended (and is reaped); false on
    // timeout, and at once when the child cannot be watched (UNKNOWN) or no child is held.
    bool WaitForExit(std::chrono::milliseconds timeout);
    // Forgets the child; the handle becomes empty. A child that is still running keeps running, and a
    // detached background thread waits for it and reaps it when it ends, so it never stays a zombie.
    void Close();

private:
    friend SpawnResult SpawnProcess(const std::string& path, const std::string& workingDirectory);
    explicit Process(int pid) : pid_(pid) {}

    bool Signal(int signalNumber);

    int pid_ = 0;
    bool reaped_ = false;  // the exit status was collected; `exitCode_` holds it
    bool lost_ = false;    // the system says this is not our child (any more)
    int exitCode_ = 0;
};

struct SpawnResult {
    Process process;  // valid when the program started
    int error = 0;    // the system's error number (errno) when it did not
};

// Starts the program at `path` with no arguments and without a shell: argv[0] is the program's path,
// the environment is this process's. A relative `path` is taken from this process's current folder.
// The child runs in `workingDirectory` (the current folder when empty), with every signal at its default
// action, no signal blocked, and none of this process's open files beyond standard input, output and
// error. Failing to find, execute or change into the folder is reported through `error`.
SpawnResult SpawnProcess(const std::string& path, const std::string& workingDirectory);

// True when `path` may be executed by this user (its effective ids), as the system decides for exec.
bool IsExecutableByUser(const std::string& path);

}  // namespace vivozezaz::platform
