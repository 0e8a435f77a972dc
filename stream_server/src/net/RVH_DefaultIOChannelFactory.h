// The channel factory a server uses when it is given none.
#pragma once

#include "net/RVH_DefaultIOChannel.h"
#include "net/RVH_IOChannelFactory.h"

namespace pelliton {

class RVH_DefaultIOChannelFactory : public RVH_IOChannelFactory {
public:
    RVH_IOChannel* createChannel() override { return new RVH_DefaultIOChannel(); }
};

}  // namespace pelliton
