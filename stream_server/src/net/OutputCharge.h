// The charge of bytes that many connections may queue (a packet sent to every player) on their
// listener's account: taken once, by the first connection that queues them, and given back when
// the bytes go (the last connection sent or dropped them). Lives with the shared bytes; taken
// on the loop threads of their connections, once whichever comes first, and given back once
// every connection is done with the bytes, on whichever thread drops them last.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "net/OutputBudget.h"

namespace pelliton {

class OutputCharge {
public:
    OutputCharge() = default;
    ~OutputCharge() { Release(); }
    OutputCharge(const OutputCharge&) = delete;
    OutputCharge& operator=(const OutputCharge&) = delete;

    bool Charged() const { return m_taken.load(std::memory_order_acquire); }
    // Whether the account has room for the bytes: none is needed once they are charged.
    bool Fits(const OutputBudget& account, int64_t cost) const;
    // Charges the bytes at `cost` unless they are charged already.
    void Take(const std::shared_ptr<OutputBudget>& account, int64_t cost);
    // Gives the charge back; harmless when there is none.
    void Release();

private:
    std::atomic<bool> m_taken{false};
    // Written by the one that takes the charge, read once every connection is done.
    std::shared_ptr<OutputBudget> m_account;
    int64_t m_cost = 0;
};

}  // namespace pelliton
