/*
 * Charges shared bytes to an account once, however many threads ask: one moves the state from FREE
 * to TAKING, talks to the account and settles on TAKEN, or on FREE when refused. Release pays back
 * the stored cost to the stored account.
 */
#include "net/OutputCharge.h"

#include <thread>

namespace pelliton {

void OutputCharge::Take(const std::shared_ptr<OutputBudget>& account, int64_t cost)
{
    Claim(account, cost, false);
}

bool OutputCharge::TakeWithin(const std::shared_ptr<OutputBudget>& account, int64_t cost)
{
    return Claim(account, cost, true);
}

bool OutputCharge::Claim(const std::shared_ptr<OutputBudget>& account, int64_t cost, bool within)
{
    if (account == nullptr)
        return true;
    int state = FREE;
    while (!m_state.compare_exchange_weak(state, TAKING, std::memory_order_acq_rel)) {
        // Bytes charged already cost nothing more, but are held only while the account is
        // within its bound.
        if (state == TAKEN)
            return !within || account->Fits(0);
        if (state == TAKING)
            std::this_thread::yield();
        // The failed exchange wrote the state it saw into `state`; without this reset the next try
        // would expect TAKING and succeed over another thread's claim.
        state = FREE;
    }
    const bool charged = within ? account->ChargeWithin(cost) : (account->Charge(cost), true);
    if (charged) {
        m_account = account;
        m_cost = cost;
    }
    m_state.store(charged ? TAKEN : FREE, std::memory_order_release);
    return charged;
}

void OutputCharge::Release()
{
    if (!Charged() || m_account == nullptr)
        return;
    m_account->Release(m_cost);
    m_account.reset();
    m_cost = 0;
    m_state.store(FREE, std::memory_order_release);
}

}  // namespace pelliton
