// The tracks a publish hands the server count one time line from one origin (each RTP time is
// the line's time times the track's rate, modulo 2^32). The HLS transform, which would otherwise
// line the tracks up by when their first packets came, gets a sender report that says so ahead
// of each track's first packet and of each new source's. A track's RTP times are read with its
// wraps (every 13 hours at 90 kHz), so a source that begins after one is where the line has it.
// Used on the host's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/MediaHeader.h"

namespace pelliton {

class OneOriginReports {
public:
    explicit OneOriginReports(const MediaHeader& header);

    // The report to hand the transform ahead of this RTP packet; empty when none is due.
    std::vector<uint8_t> Before(const uint8_t* packet, std::size_t size);

private:
    struct Track {
        bool seen = false;
        uint32_t ssrc = 0;
        uint32_t rate = 90000;
        uint32_t lastTimestamp = 0;
        int64_t ticks = 0;  // the line's time of the track's latest packet, wraps counted
    };

    uint8_t m_audioPayloadType;
    Track m_tracks[2];  // video, audio
};

}  // namespace pelliton
