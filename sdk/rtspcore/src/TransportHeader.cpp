/*
 * Writes the Transport header values that ask for RTP over the RTSP connection or over UDP, and
 * reads the server's answer through GStreamer's transport parser.
 */
#include "rtspcore/TransportHeader.h"

#include <gst/rtsp/gstrtsptransport.h>

namespace rtspcore {

std::string TransportHeader::InterleavedRequest(int rtpChannel)
{
    // RTCP takes the channel after RTP: channel 2 gives "interleaved=2-3".
    return "RTP/AVP/TCP;unicast;interleaved=" + std::to_string(rtpChannel) + "-" +
           std::to_string(rtpChannel + 1);
}

std::string TransportHeader::UdpRequest(int clientRtpPort)
{
    return "RTP/AVP;unicast;client_port=" + std::to_string(clientRtpPort) + "-" +
           std::to_string(clientRtpPort + 1);
}

bool TransportHeader::ParseAnswer(const std::string& value, TransportAnswer& answer)
{
    // A server may list several transports separated by ','; the first is the one it chose.
    const std::string first = value.substr(0, value.find(','));
    GstRTSPTransport* transport = nullptr;
    if (gst_rtsp_transport_new(&transport) != GST_RTSP_OK) {
        return false;
    }
    // An answer that parses but is not RTP is refused too; on any failure `answer` stays
    // untouched.
    bool ok = gst_rtsp_transport_parse(first.c_str(), transport) == GST_RTSP_OK &&
              transport->trans == GST_RTSP_TRANS_RTP;
    if (ok) {
        answer.interleaved = transport->lower_transport == GST_RTSP_LOWER_TRANS_TCP;
        answer.rtpChannel = transport->interleaved.min;
        answer.rtcpChannel = transport->interleaved.max;
        // The parser leaves an absent port at -1, which becomes 0 here; absent interleaved
        // channels stay -1.
        answer.serverRtpPort = transport->server_port.min > 0 ? transport->server_port.min : 0;
        answer.serverRtcpPort = transport->server_port.max > 0 ? transport->server_port.max : 0;
        answer.source = transport->source != nullptr ? transport->source : "";
        answer.ssrc = transport->ssrc;
        // An SSRC of 0 is a legal value, so only the text tells whether the server sent one.
        answer.hasSsrc = first.find("ssrc=") != std::string::npos;
    }
    gst_rtsp_transport_free(transport);
    return ok;
}

}  // namespace rtspcore
