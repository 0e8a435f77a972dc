// The player that measures: it plays the first track of an RTSP URL over UDP (DESCRIBE, SETUP
// with its own port pair, PLAY) and adds up how far the RTP time stamps advance, so that the
// media time that reached it can be set against the wall clock. A jump of a second or more either
// way (the file starting over) counts as no time.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace bench {

class CheckingPlayer {
public:
    ~CheckingPlayer();

    // False when the server did not answer DESCRIBE, SETUP or PLAY with 200.
    bool Play(const std::string& url);
    // Receives until `end`; the media seconds that arrived meanwhile (at 90 kHz).
    double MediaSecondsUntil(std::chrono::steady_clock::time_point end);
    // Pictures (distinct time stamps) received so far.
    long long Pictures() const { return m_pictures; }

private:
    int m_control = -1;
    int m_rtp = -1;
    bool m_haveStamp = false;
    uint32_t m_lastStamp = 0;  // of the latest packet
    uint32_t m_latest = 0;     // the furthest time reached
    long long m_pictures = 0;
};

}  // namespace bench
