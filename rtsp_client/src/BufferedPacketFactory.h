// Makes the packet objects of a reordering buffer; a seam for tests and for other packet kinds.
#pragma once

#include <memory>

#include "BufferedPacket.h"

namespace gorvik {

class BufferedPacketFactory {
public:
    virtual ~BufferedPacketFactory() = default;
    virtual std::unique_ptr<BufferedPacket> createNewPacket();
};

}  // namespace gorvik
