// Cuts one RTSP request out of a connection's input, on the loop thread: the HTTP rules for the
// start line, headers and body, after skipping the "$"-framed packets (RTCP reports) that an
// interleaved client sends on the same connection (RFC 2326 10.12).
#pragma once

#include "codec/RVH_HttpRequestDecoder.h"

namespace pelliton {

class RVH_RtspRequestDecoder : public RVH_MsgDecoder {
public:
    int decode(RVH_Buffer& input) override;

    // The request, or none while incomplete or when the message is a response ("RTSP/1.0 ...").
    RVH_HttpRequest* request() const;
    int rejectStatus() const { return m_http.rejectStatus(); }
    bool midMessage() const override { return m_http.midMessage(); }

private:
    RVH_HttpRequestDecoder m_http;
    bool m_started = false;  // the request's first byte has arrived
};

}  // namespace pelliton
