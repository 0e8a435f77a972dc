// The Transport header of SETUP (RFC 2326 12.39): what a receiver asks for, and what the server's
// answer grants. Parsed by libgstrtsp; pure.
#pragma once

#include <cstdint>
#include <string>

namespace rtspcore {

struct TransportAnswer {
    bool interleaved = false;
    int rtpChannel = -1;
    int rtcpChannel = -1;
    int serverRtpPort = 0;  // 0 when the answer names none
    int serverRtcpPort = 0;
    std::string source;  // the sender's address when the answer names one
    uint32_t ssrc = 0;
    bool hasSsrc = false;
};

class TransportHeader {
public:
    // "RTP/AVP/TCP;unicast;interleaved=a-b" or "RTP/AVP;unicast;client_port=a-b".
    static std::string InterleavedRequest(int rtpChannel);
    static std::string UdpRequest(int clientRtpPort);
    // False when the value is no RTP transport.
    static bool ParseAnswer(const std::string& value, TransportAnswer& answer);
};

}  // namespace rtspcore
