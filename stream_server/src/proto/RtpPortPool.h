// The module-wide pool of server RTP/RTCP port pairs for UDP clients: 2000 pairs from 8000 on.
// Any thread; one lock guards the free flags.
#pragma once

#include <array>
#include <mutex>

namespace pelliton {

class RtpPortPool {
public:
    static constexpr int kBasePort = 8000;
    static constexpr int kPairs = 2000;

    static RtpPortPool& Instance();

    // The RTP port of the first free pair, now taken, or 0 when every pair is taken.
    int Take();
    // Gives a pair back; ports outside the pool are ignored.
    void Release(int rtpPort);

private:
    std::mutex m_lock;
    std::array<bool, kPairs> m_taken{};
};

}  // namespace pelliton
