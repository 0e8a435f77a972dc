// Answers a server's authentication challenge (RFC 2617 through GStreamer's connection): Digest
// whenever the server offers it; Basic only when it offers no Digest. Owned by the client core.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <gst/rtsp/gstrtspconnection.h>

namespace rtspcore {

class RtspMessage;

class RtspAuth {
public:
    void SetCredentials(std::string user, std::string password);
    bool HasCredentials() const { return !m_user.empty(); }
    // Takes the challenges of a 401 answer; false when none can be answered.
    bool TakeChallenge(const RtspMessage& answer);
    // Makes the connection sign its requests as the last challenge asked; nothing before one.
    void Apply(GstRTSPConnection* connection) const;
    // Forgets the challenge (credentials stay).
    void Clear();

private:
    std::string m_user;
    std::string m_password;
    GstRTSPAuthMethod m_method = GST_RTSP_AUTH_NONE;
    std::vector<std::pair<std::string, std::string>> m_params;
};

}  // namespace rtspcore
