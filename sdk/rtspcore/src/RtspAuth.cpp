/*
 * Keeps the user's credentials and the server's last authentication challenge, and hands both to a
 * GStreamer RTSP connection. TakeChallenge stores the scheme and parameters of a refused request;
 * Apply then sets them on the connection, which writes the Authorization header itself.
 */
#include "rtspcore/RtspAuth.h"

#include "rtspcore/RtspMessage.h"

namespace rtspcore {

void RtspAuth::SetCredentials(std::string user, std::string password)
{
    m_user = std::move(user);
    m_password = std::move(password);
}

void RtspAuth::Clear()
{
    // The credentials stay; just the challenge is forgotten.
    m_method = GST_RTSP_AUTH_NONE;
    m_params.clear();
}

bool RtspAuth::TakeChallenge(const RtspMessage& answer)
{
    GstRTSPAuthCredential** credentials =
        gst_rtsp_message_parse_auth_credentials(answer.Gst(), GST_RTSP_HDR_WWW_AUTHENTICATE);
    if (credentials == nullptr) {
        return false;
    }
    GstRTSPAuthCredential* digest = nullptr;
    GstRTSPAuthCredential* basic = nullptr;
    for (GstRTSPAuthCredential** c = credentials; *c != nullptr; ++c) {
        // The first challenge of each scheme wins; later ones of the same scheme are passed over.
        if ((*c)->scheme == GST_RTSP_AUTH_DIGEST && digest == nullptr) {
            digest = *c;
        } else if ((*c)->scheme == GST_RTSP_AUTH_BASIC && basic == nullptr) {
            basic = *c;
        }
    }
    // Never fall back to Basic when Digest is on offer: Basic hands the password to whoever asks.
    GstRTSPAuthCredential* chosen = digest != nullptr ? digest : basic;
    // An answer that offers neither scheme therefore also wipes the earlier challenge, and the
    // result is false.
    Clear();
    if (chosen != nullptr) {
        m_method = chosen->scheme;
        for (GstRTSPAuthParam** p = chosen->params; p != nullptr && *p != nullptr; ++p) {
            if ((*p)->name != nullptr && (*p)->value != nullptr) {
                m_params.emplace_back((*p)->name, (*p)->value);
            }
        }
    }
    // Freed last, since chosen points into this list; the parameters were copied into m_params.
    gst_rtsp_auth_credentials_free(credentials);
    return m_method != GST_RTSP_AUTH_NONE;
}

void RtspAuth::Apply(GstRTSPConnection* connection) const
{
    if (connection == nullptr || m_method == GST_RTSP_AUTH_NONE || m_user.empty()) {
        return;
    }
    gst_rtsp_connection_set_auth(connection, m_method, m_user.c_str(), m_password.c_str());
    // Parameters of an older challenge, such as a stale nonce, must not mix with the new ones.
    gst_rtsp_connection_clear_auth_params(connection);
    for (const auto& [name, value] : m_params) {
        gst_rtsp_connection_set_auth_param(connection, name.c_str(), value.c_str());
    }
}

}  // namespace rtspcore
