// One client track of an RTSP publish: set up by SETUP on one connection under one RTSP session
// id, sent to over UDP or interleaved in that connection, in clear or with SRTP of its own.
// Owned by the session's fan-out.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/RVH_SessionId.h"
#include "proto/SrtpProtector.h"
#include "proto/UdpRtpSocket.h"

namespace pelliton {

// How long an RTSP session lives without a word from its player (a request naming it, or for a
// UDP track anything on its ports, RTCP receiver reports above all), as its replies announce.
constexpr int kRtspSessionTimeoutSeconds = 60;

enum RtspClientState { RTSP_CLIENT_READY = 3, RTSP_CLIENT_PLAYING = 4, RTSP_CLIENT_PAUSED = 5 };

struct RtspClient {
    RVH_SessionId connection = 0;  // the full id: key and generation
    std::string sessionId;         // the RTSP "Session" value
    int track = 0;                 // 0 video, 1 audio
    int state = RTSP_CLIENT_READY;
    // Media reaches the track once it plays from a point a decoder can start at: video from a
    // key picture, audio no earlier than its session's video. Reset whenever the state changes.
    bool started = false;
    // Its video has started once: its player holds the parameter sets from then on.
    bool joined = false;
    std::unique_ptr<UdpRtpSocket> socket;  // none: interleaved
    std::string address;                   // the player's, where a UDP track's media goes
    // A UDP track's player was heard from on its ports since the fan-out last looked (the
    // sending thread's note), and when the fan-out last knew it to be there.
    std::atomic<bool> heard{false};
    std::chrono::steady_clock::time_point lastHeard;
    int channel = 0;                       // interleaved RTP channel
    std::unique_ptr<SrtpProtector> srtp;   // none: clear RTP
    uint32_t ssrc = 0;                     // written into every protected packet
    // The protected frames of what leads the picture to come (a delimiter, SEI), posted with it.
    std::vector<uint8_t> heldLead;
};

}  // namespace pelliton
