#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace vivozezaz::test {

// Polls `condition` until it holds or `timeout` has passed; returns its last value. The timeouts the
// tests use are far longer than the waits need on any machine, so only a fault makes them run out.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace vivozezaz::test
