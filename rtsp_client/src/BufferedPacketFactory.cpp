/*
 * Allocates reordering packets one at a time, handing ownership of each to the caller.
 */
#include "BufferedPacketFactory.h"

namespace gorvik {

std::unique_ptr<BufferedPacket> BufferedPacketFactory::createNewPacket()
{
    return std::make_unique<BufferedPacket>();
}

}  // namespace gorvik
