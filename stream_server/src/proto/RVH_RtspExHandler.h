// Routes the RTSP requests of one connection: the keep-alive GET_PARAMETER and SET_PARAMETER are
// answered here, OPTIONS here too unless it names a stream; every other request names its stream
// by its URL and goes to that publish's session under the slot's session lock. Runs on the
// server's work threads.
#pragma once

#include <string>

#include "proto/RtspExchange.h"
#include "publish/PublishSlotTable.h"

namespace pelliton {

class RtspSession;

class RVH_RtspExHandler {
public:
    explicit RVH_RtspExHandler(PublishSlotTable& table) : m_table(table) {}

    void handle(RtspExchange& exchange);
    // The connection is gone: every publish forgets its client tracks.
    void ConnectionClosed(RVH_SessionId connection);

    // Splits a request path ("rtsp://host:port/live/cam1/trackID=1") into the stream path
    // ("live/cam1") and the track number (-1 without "trackID=").
    static void SplitStreamPath(const std::string& path, std::string& stream, int& track);

private:
    int FindSlot(const RtspExchange& exchange) const;
    // Calls visit with each slot index and its RTSP publish session, under the slot's session lock.
    template <typename Visit>
    void ForEachSession(Visit visit);
    // The client tracks the connection holds in every publish.
    int CountTracks(RVH_SessionId connection);
    // The slot whose publish has the RTSP session on the connection, or -1.
    int SlotHolding(RVH_SessionId connection, const std::string& sessionId);

    PublishSlotTable& m_table;
};

}  // namespace pelliton
