// The transform's side of the callback: emits the header packet before the first data packet,
// turns 90 kHz decoding times into milliseconds from the first frame, with the delay until the
// frame is shown beside them, and drops output while stopped. Any thread; delivery and stop are
// serialised, so no callback runs after Stop returns.
#pragma once

#include <cstdint>
#include <mutex>

#include "Morvex.h"
#include "media/MediaHeader.h"

namespace morvex {

class PacketOutput {
public:
    // The header packet is `header` with its system format replaced by `systemFormat`.
    PacketOutput(const MediaHeader& header, uint16_t systemFormat);

    void SetCallback(MorvexDetailDataCallBack callback, void* user);
    void SetRunning(bool running);

    // Hands one packet to the callback when running and one is set: of the frame decoded at
    // `time90k` and shown at `shown90k`.
    void Deliver(uint16_t packetType, uint16_t frameType, int64_t time90k, int64_t shown90k,
                 bool frameStart, const uint8_t* data, std::size_t size);

private:
    std::mutex m_lock;
    MorvexDetailDataCallBack m_callback = nullptr;
    void* m_user = nullptr;
    bool m_running = false;
    bool m_headerSent = false;
    int64_t m_firstTime = 0;
    uint8_t m_header[MEDIA_HEADER_SIZE];
};

}  // namespace morvex
