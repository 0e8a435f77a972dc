#include "net/RVH_Message.h"

#include <algorithm>

namespace pelliton {

RVH_Message::~RVH_Message()
{
    m_blocks.deleteAll();
}

int RVH_Message::addBlock(RVH_MsgBlock* block)
{
    const int result = m_blocks.append(block);
    if (result != 0)
        delete block;
    return result;
}

int RVH_Message::size() const
{
    int total = m_header.length();
    for (int i = 0; i < m_blocks.count(); ++i)
        total += m_blocks.getItem(i)->size();
    return total;
}

bool RVH_Message::TakeFrom(std::vector<RVH_SessionId>& list, RVH_SessionId id)
{
    auto it = std::find(list.begin(), list.end(), id);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

void RVH_Message::markSent(RVH_SessionId id)
{
    if (TakeFrom(m_to, id))
        m_success.push_back(id);
}

void RVH_Message::markFailed(RVH_SessionId id)
{
    if (TakeFrom(m_to, id))
        m_failure.push_back(id);
}

}  // namespace pelliton
