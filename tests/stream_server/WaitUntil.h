// Waits for a condition with a deadline instead of sleeping for it.
#pragma once

#include <chrono>
#include <thread>

namespace testnet {

template <typename Pred>
bool WaitUntil(Pred pred, std::chrono::milliseconds bound = std::chrono::seconds(5))
{
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

}  // namespace testnet
