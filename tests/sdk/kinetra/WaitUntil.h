// Test helper: polls a condition that no callback signals until it holds or a generous deadline
// passes, so that a loaded machine only makes the wait longer.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace kinetra_test {

inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace kinetra_test
