// One RTSP message received from a peer, held as a GstRTSPMessage so that GStreamer's header
// parsers (authentication challenges, Range, Transport) apply to it. Built from a framed head and
// body; owned by whoever parsed it.
#pragma once

#include <memory>
#include <string>

#include <gst/rtsp/gstrtspmessage.h>

namespace rtspcore {

class RtspMessage {
public:
    // Null when the head is not an RTSP answer or request.
    static std::unique_ptr<RtspMessage> Parse(const std::string& head, const std::string& body);
    ~RtspMessage();
    RtspMessage(const RtspMessage&) = delete;
    RtspMessage& operator=(const RtspMessage&) = delete;

    bool IsResponse() const;
    int StatusCode() const;  // 0 for a request
    // The index-th value of a header (names compare ignoring case), or empty.
    std::string Header(const char* name, int index = 0) const;
    bool HasHeader(const char* name) const;
    int CSeq() const;  // -1 when absent
    const std::string& Body() const { return m_body; }
    GstRTSPMessage* Gst() const { return m_msg; }

private:
    RtspMessage() = default;
    GstRTSPMessage* m_msg = nullptr;
    std::string m_body;
};

}  // namespace rtspcore
