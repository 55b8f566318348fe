#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

namespace vivozezaz {

// Enforces deadlines on blocking socket reads: when an armed deadline passes, the socket is shut down in
// both directions, which makes the read that waits on it fail at once. Used so that clients that send
// nothing, or never authenticate, cannot hold a connection slot forever.
class ConnectionWatchdog {
public:
    using Clock = std::chrono::steady_clock;

    ConnectionWatchdog();
    ~ConnectionWatchdog();
    ConnectionWatchdog(const ConnectionWatchdog&) = delete;
    ConnectionWatchdog& operator=(const ConnectionWatchdog&) = delete;

    // Shuts `socketHandle` down at `deadline` unless disarmed first. Returns an id for Disarm.
    std::uint64_t Arm(int socketHandle, Clock::time_point deadline);
    // After this returns the socket is never touched for this id again, so it may be closed. Returns
    // false when the deadline had already fired.
    bool Disarm(std::uint64_t id);
    // Shuts every armed socket down now, and any armed later as soon as it is armed. Used at shutdown so
    // that connections still waiting for a request or an authentication end without their time-out.
    void ExpireAll();

private:
    struct Entry {
        int socketHandle;
        Clock::time_point deadline;
    };
    void Run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::uint64_t, Entry> entries_;
    std::uint64_t nextId_ = 0;
    bool stopping_ = false;
    bool expireAll_ = false;
    std::thread thread_;
};

// Disarms on destruction; declare it after the socket it guards so it goes first.
class WatchdogGuard {
public:
    WatchdogGuard(ConnectionWatchdog& watchdog, int socketHandle,
                  ConnectionWatchdog::Clock::time_point deadline)
        : watchdog_(&watchdog), id_(watchdog.Arm(socketHandle, deadline)) {}
    ~WatchdogGuard() { Release(); }
    WatchdogGuard(const WatchdogGuard&) = delete;
    WatchdogGuard& operator=(const WatchdogGuard&) = delete;

    // Disarms now; true when the deadline had not fired.
    bool Release() {
        if (watchdog_ == nullptr) return true;
        const bool inTime = watchdog_->Disarm(id_);
        watchdog_ = nullptr;
        return inTime;
    }
    bool armed() const { return watchdog_ != nullptr; }

private:
    ConnectionWatchdog* watchdog_;
    std::uint64_t id_;
};

}  // namespace vivozezaz
