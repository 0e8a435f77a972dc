// Makes the I/O channel of each accepted connection.
#pragma once

#include "net/RVH_IOChannel.h"

namespace pelliton {

class RVH_IOChannelFactory {
public:
    virtual ~RVH_IOChannelFactory() = default;
    virtual RVH_IOChannel* createChannel() = 0;
};

}  // namespace pelliton
