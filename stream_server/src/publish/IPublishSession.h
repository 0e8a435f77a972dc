// The publish session behind one slot (HLS or RTSP). The exported functions create, start, feed and
// destroy it under the slot lock; the network handlers read it under the slot's session lock.
#pragma once

#include <cstdint>

#include "Pelliton.h"

namespace pelliton {

class IPublishSession {
public:
    virtual ~IPublishSession() = default;
    // 0, or the code returned to the host.
    virtual PelError Init(const PelPublishInfo* info) = 0;
    virtual int SetIndex(int32_t index) = 0;
    // Fills name with the session's publish name (owned by the session); negative on error.
    virtual int GetName(const char** name) = 0;
    virtual PelError Start() = 0;
    virtual PelError Stop() = 0;
    virtual PelError InputData(int32_t dataType, const uint8_t* data, int32_t length) = 0;
    virtual PelError SetParam(int32_t type, const void* body, int32_t size) = 0;
    virtual PelError SetMsgCallBack(RvhPublishMsgCallback callback, void* user) = 0;
};

}  // namespace pelliton
