/*
 * Totals a message's size and memory cost over its blocks, and moves each addressee under the lock
 * from the to-list to one outcome list.
 */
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
    // The message never came to own this block, so it is deleted here and the caller must not use
    // it again.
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

int RVH_Message::cost() const
{
    // The allocators' headers of the message and its header text.
    constexpr int kAllocationHeaders = 32;
    int total = static_cast<int>(sizeof(RVH_Message)) + m_header.size() + kAllocationHeaders;
    for (int i = 0; i < m_blocks.count(); ++i)
        total += m_blocks.getItem(i)->cost();
    return total;
}

bool RVH_Message::Move(RVH_SessionId id, std::vector<RVH_SessionId>& into)
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = std::find(m_to.begin(), m_to.end(), id);
    if (it == m_to.end())
        return false;
    // Erases one entry only, so an id added twice needs two marks before the list can empty.
    m_to.erase(it);
    into.push_back(id);
    return m_to.empty();
}

bool RVH_Message::markSent(RVH_SessionId id)
{
    return Move(id, m_success);
}

bool RVH_Message::markFailed(RVH_SessionId id)
{
    return Move(id, m_failure);
}

}  // namespace pelliton
