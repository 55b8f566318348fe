/*
 * Runs one background thread that shuts down sockets whose deadline has passed. Arm, Disarm and
 * ExpireAll change the entry map under mutex_ and notify changed_. Run rescans the map on each
 * notification or when the earliest deadline arrives, shuts down and removes every due entry, then
 * waits again. The destructor sets stopping_ under the mutex, wakes the thread and joins it.
 */
#include "remote/connection_watchdog.h"

#include <sys/socket.h>

namespace vivozezaz {

// thread_ is declared last in the class, so the map, the mutex and the flags are built before Run
// starts using them.
ConnectionWatchdog::ConnectionWatchdog() : thread_([this] { Run(); }) {}

ConnectionWatchdog::~ConnectionWatchdog() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

std::uint64_t ConnectionWatchdog::Arm(int socketHandle, Clock::time_point deadline) {
    std::uint64_t id = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        id = ++nextId_;
        // After ExpireAll, a newly armed entry gets the minimum time point. It is due at once, so
        // Run's next pass shuts its socket down.
        entries_[id] = {socketHandle, expireAll_ ? Clock::time_point::min() : deadline};
    }
    changed_.notify_all();
    return id;
}

bool ConnectionWatchdog::Disarm(std::uint64_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns 1 only if Run had not yet fired this entry. Run erases an entry when it shuts its
    // socket down.
    return entries_.erase(id) == 1;
}

void ConnectionWatchdog::ExpireAll() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        expireAll_ = true;
        // Moving every deadline to the minimum makes all of them due on Run's next pass, which the
        // notify below starts.
        for (auto& entry : entries_) entry.second.deadline = Clock::time_point::min();
    }
    changed_.notify_all();
}

void ConnectionWatchdog::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        const Clock::time_point now = Clock::now();
        Clock::time_point next = Clock::time_point::max();
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (it->second.deadline <= now) {
                // The mutex is held, so the connection cannot close this handle meanwhile: it disarms
                // before closing, and disarming waits for the mutex.
                ::shutdown(it->second.socketHandle, SHUT_RDWR);
                it = entries_.erase(it);
            } else {
                next = std::min(next, it->second.deadline);
                ++it;
            }
        }
        if (next == Clock::time_point::max()) {
            // With nothing armed there is no time to wake at, so only Arm, ExpireAll or the
            // destructor can wake the thread.
            changed_.wait(lock);
        } else {
            changed_.wait_until(lock, next);
        }
    }
}

}  // namespace vivozezaz
