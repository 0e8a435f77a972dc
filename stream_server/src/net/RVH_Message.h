// One outgoing message: header text then blocks, shared by all its addressees until every one has
// sent it or failed; then it goes to the completion handler, which deletes it. Its addressees may
// live on different loops: marking them is locked, and exactly one mark empties the to-list.
#pragma once

#include <mutex>
#include <vector>

#include "net/OutputCharge.h"
#include "net/PictureGate.h"
#include "net/RVH_MsgBlock.h"
#include "net/RVH_SessionId.h"
#include "util/RVH_ArrayList.h"
#include "util/RVH_Buffer.h"

namespace pelliton {

class RVH_Message {
public:
    RVH_Message() = default;
    ~RVH_Message();
    RVH_Message(const RVH_Message&) = delete;
    RVH_Message& operator=(const RVH_Message&) = delete;

    RVH_Buffer& header() { return m_header; }
    // Takes the block; 0, or non-zero when it could not be added (the block is then deleted).
    int addBlock(RVH_MsgBlock* block);
    int blockCount() const { return m_blocks.count(); }
    RVH_MsgBlock* block(int index) const { return m_blocks.getItem(index); }
    void addTo(RVH_SessionId id) { m_to.push_back(id); }
    // Header length plus the sizes of the blocks.
    int size() const;
    // What the message holds in memory while it waits: itself, the room of its header text and
    // what its blocks hold on their own account.
    int cost() const;

    // Read these once the message is complete, or before it is routed.
    const std::vector<RVH_SessionId>& toList() const { return m_to; }
    const std::vector<RVH_SessionId>& successList() const { return m_success; }
    const std::vector<RVH_SessionId>& failureList() const { return m_failure; }
    // Moves the id from the to-list to the success or failure list; true when that emptied the
    // to-list, so the caller completes the message.
    bool markSent(RVH_SessionId id);
    bool markFailed(RVH_SessionId id);

    int completionKey = 0;
    // The connection whose request it answers; 0 for a message that others send.
    RVH_SessionId replyOf = 0;
    // What a message that others send is to a connection that falls behind.
    PictureGate::Unit media;
    // Its bytes on the listener's account while a connection holds it, once however many do.
    OutputCharge charge;

private:
    bool Move(RVH_SessionId id, std::vector<RVH_SessionId>& into);

    RVH_Buffer m_header;
    RVH_ArrayList<RVH_MsgBlock> m_blocks;
    std::vector<RVH_SessionId> m_to;
    std::vector<RVH_SessionId> m_success;
    std::vector<RVH_SessionId> m_failure;
    std::mutex m_lock;  // guards the three lists while the message is routed
};

}  // namespace pelliton
