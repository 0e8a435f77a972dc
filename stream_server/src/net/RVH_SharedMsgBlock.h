// A body that points into bytes shared by every message that sends them (an HLS segment fetched
// by many peers): the bytes stay once in memory, held until the last message that sends them
// completes, and the send path gathers them from there.
#pragma once

#include <utility>

#include "net/RVH_MsgBlock.h"
#include "util/RVH_SharedBytes.h"

namespace pelliton {

class RVH_SharedMsgBlock : public RVH_MsgBlock {
public:
    explicit RVH_SharedMsgBlock(RVH_SharedBytes bytes) : m_bytes(std::move(bytes)) {}
    const char* data() override { return reinterpret_cast<const char*>(m_bytes->data()); }
    int size() override { return static_cast<int>(m_bytes->size()); }
    // The bytes belong to their owner, whoever else sends them: a message holds only its
    // reference.
    int cost() override { return static_cast<int>(sizeof *this); }

private:
    RVH_SharedBytes m_bytes;
};

}  // namespace pelliton
