#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace vivozezaz::test {

// A TCP port on loopback that nothing listens on right now, for a program under test to listen on.
inline unsigned short FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot find a free port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

// A program started by a test, with standard output and error going to a file the test can read.
// The destructor kills the program if it is still running.
class RunningProgram {
public:
    // `env` entries are added to (or replace those of) this process's environment; an empty value
    // removes the variable.
    RunningProgram(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                   const std::filesystem::path& outputFile)
        : output_(outputFile) {
        std::map<std::string, std::string> merged;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const auto eq = entry.find('=');
            if (eq != std::string::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        for (const auto& [name, value] : env) {
            if (value.empty()) {
                merged.erase(name);
            } else {
                merged[name] = value;
            }
        }
        std::vector<std::string> envStrings;
        for (const auto& [name, value] : merged) envStrings.push_back(name + "=" + value);
        std::vector<std::string> argStrings = args;
        std::vector<char*> argv, envp;
        for (auto& a : argStrings) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : envStrings) envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int rc = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) throw std::runtime_error("cannot start " + args[0]);
    }
    ~RunningProgram() {
        if (!exited_) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    int pid() const { return pid_; }
    std::string Output() const { return ReadFileBytes(output_); }
    bool OutputContains(const std::string& text) const { return Output().find(text) != std::string::npos; }

    // Waits until the output holds `text`; false when the time runs out or the program ends first.
    bool WaitForOutput(const std::string& text,
                       std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (OutputContains(text)) return true;
            if (Poll()) return OutputContains(text);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    void Signal(int signal) const { ::kill(pid_, signal); }

    // The exit status, or nothing when the program is still running after `timeout`. A program ended
    // by a signal reports 128 + the signal number, as a shell would.
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!Poll()) {
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return status_;
    }

private:
    bool Poll() {
        if (exited_) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
        exited_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    }

    std::filesystem::path output_;
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = -1;
};

// An Xvfb server for the tests of one program, on a free display number, 1920 x 1080 x 24.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
        const std::string fd = std::to_string(fds[1]);
        server_ = std::make_unique<RunningProgram>(
            std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", fd, "-screen", "0", "1920x1080x24",
                                     "-nolisten", "tcp"},
            std::map<std::string, std::string>{}, dir_ / "xvfb.log");
        ::close(fds[1]);
        std::string number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
        ::close(fds[0]);
        if (number.empty()) throw std::runtime_error("Xvfb did not start: " + server_->Output());
        display_ = ":" + number;
    }
    const std::string& display() const { return display_; }

private:
    TempDir dir_;
    std::unique_ptr<RunningProgram> server_;
    std::string display_;
};

}  // namespace vivozezaz::test
