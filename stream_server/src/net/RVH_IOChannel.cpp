/*
 * Sends a connection's queued messages as gathered writes, treating their headers and blocks as
 * one run of bytes. transmit gathers and sends, has finishSend account for what left, and repeats
 * until the queue is empty or a send takes nothing.
 */
#include "net/RVH_IOChannel.h"

#include "net/RVH_IocpMsgQueue.h"
#include "net/RVH_Session.h"

namespace pelliton {

namespace {
// Adds the unsent part of one piece; false when the gather is full.
bool AddPiece(const char* data, int size, int& skip, iovec* pieces, int& count)
{
    // With 120 bytes already sent, a 100-byte header is passed over and leaves 20 to skip in the
    // next block. Empty pieces drop out here too.
    if (skip >= size) {
        skip -= size;
        return true;
    }
    if (count == RVH_IOChannel::kMaxPieces)
        return false;
    pieces[count].iov_base = const_cast<char*>(data + skip);
    pieces[count].iov_len = static_cast<size_t>(size - skip);
    ++count;
    skip = 0;
    return true;
}
}  // namespace

int RVH_IOChannel::Gather(RVH_Session& session, iovec* pieces)
{
    int count = 0;
    int skip = static_cast<int>(session.m_output.HeadOffset());
    for (int i = 0; i < session.m_output.Count(); ++i) {
        RVH_Message* message = session.m_output.At(i);
        if (!AddPiece(message->header().data(), message->header().length(), skip, pieces, count))
            return count;
        for (int b = 0; b < message->blockCount(); ++b) {
            RVH_MsgBlock* block = message->block(b);
            if (!AddPiece(block->data(), block->size(), skip, pieces, count))
                return count;
        }
    }
    return count;
}

int RVH_IOChannel::transmit(RVH_Session& session)
{
    iovec pieces[kMaxPieces];
    const int count = Gather(session, pieces);
    if (count == 0)
        return 0;
    const int sent = writev(pieces, count);
    if (sent < 1)
        return sent;
    session.m_loop->finishSend(session, sent);
    if (session.m_output.Empty())
        return sent;
    // A failure here is not returned: the caller learns of the bytes sent.
    const int more = transmit(session);
    return more > 0 ? sent + more : sent;
}

}  // namespace pelliton
