// The session description of a DESCRIBE answer: its media in SDP order, each with medium, codec,
// payload type, clock rate and the URL its SETUP goes to. Parsed by libgstsdp; pure, no I/O.
#pragma once

#include <string>
#include <vector>

namespace rtspcore {

struct SdpMedia {
    std::string medium;      // in lower case: "video", "audio", "text", ...
    std::string codec;       // encoding name in capitals, e.g. "H264"; empty when unknown
    int payloadType = -1;    // the first format of the m= line
    int clockRate = 0;       // RTP timestamp frequency; 0 when unknown
    std::string controlUrl;  // absolute URL of the SETUP
};

class SdpSession {
public:
    // baseUrl: Content-Base or Content-Location of the answer, else the request URL. False when
    // the text is no SDP; a description without media parses with Media() empty.
    bool Parse(const std::string& text, const std::string& baseUrl);
    const std::vector<SdpMedia>& Media() const { return m_media; }
    // The URL of an aggregate request (PLAY, GET_PARAMETER, TEARDOWN).
    const std::string& SessionUrl() const { return m_sessionUrl; }

private:
    std::vector<SdpMedia> m_media;
    std::string m_sessionUrl;
};

// Joins a control attribute to a base URL (RFC 2326 C.1.1): absolute controls stand alone, "*"
// is the base itself, relative ones are appended with one '/'.
std::string ResolveControlUrl(const std::string& base, const std::string& control);

}  // namespace rtspcore
