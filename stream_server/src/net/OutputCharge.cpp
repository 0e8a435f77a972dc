#include "net/OutputCharge.h"

namespace pelliton {

bool OutputCharge::Fits(const OutputBudget& account, int64_t cost) const
{
    return account.Fits(Charged() ? 0 : cost);
}

void OutputCharge::Take(const std::shared_ptr<OutputBudget>& account, int64_t cost)
{
    if (account == nullptr || m_taken.exchange(true, std::memory_order_acq_rel))
        return;
    account->Charge(cost);
    m_account = account;
    m_cost = cost;
}

void OutputCharge::Release()
{
    if (!Charged() || m_account == nullptr)
        return;
    m_account->Release(m_cost);
    m_account.reset();
    m_cost = 0;
    m_taken.store(false, std::memory_order_release);
}

}  // namespace pelliton
