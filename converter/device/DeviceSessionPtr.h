// How an owner holds a device session: letting it go never waits for the session's worker. A
// session still connecting is cancelled, stops drawing at once and deletes itself when its worker
// has ended.
#pragma once

#include <memory>

class DeviceStreamSession;

struct DeviceSessionDisposer {
    void operator()(DeviceStreamSession* session) const;
};

using DeviceSessionPtr = std::unique_ptr<DeviceStreamSession, DeviceSessionDisposer>;
