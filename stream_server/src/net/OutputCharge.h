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

    bool Charged() const { return m_state.load(std::memory_order_acquire) == TAKEN; }
    // Charges the bytes at `cost` unless they are charged already.
    void Take(const std::shared_ptr<OutputBudget>& account, int64_t cost);
    // The same only while the account has room for them, checked and charged in one step:
    // whether they are charged now and the account within its bound (no account: always).
    // Bytes charged already need no more room.
    bool TakeWithin(const std::shared_ptr<OutputBudget>& account, int64_t cost);
    // Gives the charge back; harmless when there is none.
    void Release();

private:
    enum State { FREE, TAKING, TAKEN };
    // Takes the charge, within the bound or whatever it is; whether the bytes are charged.
    bool Claim(const std::shared_ptr<OutputBudget>& account, int64_t cost, bool within);

    // Another thread that finds the charge being taken waits the few instructions it takes.
    std::atomic<int> m_state{FREE};
    // Written by the one that takes the charge, read once every connection is done.
    std::shared_ptr<OutputBudget> m_account;
    int64_t m_cost = 0;
};

}  // namespace pelliton
