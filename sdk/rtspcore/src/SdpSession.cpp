/*
 * Reads an SDP description into a list of media, each with its payload type, codec, clock rate and
 * control URL. For each media section the static payload table fills in defaults first, then a
 * matching rtpmap attribute overrides them, so that order matters. Control attributes are resolved
 * against the base URL to give the URLs for later requests.
 */
#include "rtspcore/SdpSession.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include <gst/sdp/gstsdpmessage.h>

namespace rtspcore {

namespace {

// Media types and encoding names compare without case (RFC 6838 4.2, RFC 4855 3); they are kept
// in one spelling so that every reader can compare them plainly.
std::string InCase(std::string text, int (*convert)(int))
{
    // The cast to unsigned char matters: toupper and tolower are undefined for negative values,
    // which a plain char above 127 may have.
    std::transform(text.begin(), text.end(), text.begin(),
                   [convert](unsigned char c) { return static_cast<char>(convert(c)); });
    return text;
}

// RFC 3551 table 4/5: the static payload types we may meet without an rtpmap.
void StaticPayload(int pt, SdpMedia& media)
{
    struct Entry {
        const char* codec;
        int pt;
        int clock;
    };
    static const Entry kTable[] = {{"PCMU", 0, 8000},   {"GSM", 3, 8000},   {"G723", 4, 8000},
                                   {"PCMA", 8, 8000},   {"G722", 9, 8000},  {"MPA", 14, 90000},
                                   {"JPEG", 26, 90000}, {"MPV", 32, 90000}, {"MP2T", 33, 90000},
                                   {"H263", 34, 90000}};
    // With no match, as for -1 or a dynamic type like 96, the media stays as it was.
    for (const auto& e : kTable) {
        if (e.pt == pt) {
            media.codec = e.codec;
            media.clockRate = e.clock;
        }
    }
}

void ApplyRtpmap(const GstSDPMedia* m, SdpMedia& media)
{
    for (guint i = 0; i < gst_sdp_media_attributes_len(m); ++i) {
        const GstSDPAttribute* attr = gst_sdp_media_get_attribute(m, i);
        if (attr->key == nullptr || std::strcmp(attr->key, "rtpmap") != 0 ||
            attr->value == nullptr) {
            continue;
        }
        // "96 H264/90000"
        char* stop = nullptr;
        const long pt = std::strtol(attr->value, &stop, 10);
        // A section can have an rtpmap for each of its formats; just the one for the chosen
        // payload type counts.
        if (stop == attr->value || pt != media.payloadType) {
            continue;
        }
        std::string rest(stop);
        // Drops the blanks after the payload type; if nothing else is left, rest becomes empty.
        rest.erase(0, rest.find_first_not_of(' '));
        const auto slash = rest.find('/');
        media.codec = InCase(rest.substr(0, slash), &toupper);
        if (slash != std::string::npos) {
            // atoi stops at a second slash, so "MPEG4-GENERIC/44100/2" gives 44100 and the channel
            // count is ignored. Without any slash the earlier clock rate stays.
            media.clockRate = std::atoi(rest.c_str() + slash + 1);
        }
        return;
    }
}

}  // namespace

std::string ResolveControlUrl(const std::string& base, const std::string& control)
{
    // An empty control or "*" means the base itself.
    if (control.empty() || control == "*") {
        return base;
    }
    if (strncasecmp(control.c_str(), "rtsp://", 7) == 0 ||
        strncasecmp(control.c_str(), "rtsps://", 8) == 0) {
        return control;
    }
    // Plain joining with exactly one added slash where needed: "cam" and "cam/" both give
    // "cam/track1" for "track1".
    if (!base.empty() && base.back() == '/') {
        return base + control;
    }
    return base + "/" + control;
}

bool SdpSession::Parse(const std::string& text, const std::string& baseUrl)
{
    // Old results go first, so a failed parse leaves no media of an earlier description behind.
    m_media.clear();
    m_sessionUrl.clear();
    GstSDPMessage* sdp = nullptr;
    if (gst_sdp_message_new(&sdp) != GST_SDP_OK) {
        return false;
    }
    const bool parsed =
        gst_sdp_message_parse_buffer(reinterpret_cast<const guint8*>(text.data()),
                                     static_cast<guint>(text.size()), sdp) == GST_SDP_OK;
    if (parsed) {
        const gchar* sessionControl = gst_sdp_message_get_attribute_val(sdp, "control");
        m_sessionUrl = ResolveControlUrl(baseUrl, sessionControl != nullptr ? sessionControl : "");
        for (guint i = 0; i < gst_sdp_message_medias_len(sdp); ++i) {
            const GstSDPMedia* m = gst_sdp_message_get_media(sdp, i);
            SdpMedia media;
            media.medium = InCase(m->media != nullptr ? m->media : "", &tolower);
            // Only the first format listed is used.
            if (gst_sdp_media_formats_len(m) > 0) {
                const gchar* fmt = gst_sdp_media_get_format(m, 0);
                char* stop = nullptr;
                const long pt = fmt != nullptr ? std::strtol(fmt, &stop, 10) : -1;
                // "96" gives 96; text without digits, or a number outside 0 to 127, gives -1.
                media.payloadType =
                    (stop != fmt && pt >= 0 && pt < 128) ? static_cast<int>(pt) : -1;
            }
            StaticPayload(media.payloadType, media);
            ApplyRtpmap(m, media);
            const gchar* control = gst_sdp_media_get_attribute_val(m, "control");
            // Resolved against baseUrl, not against the session's own control URL.
            media.controlUrl = ResolveControlUrl(baseUrl, control != nullptr ? control : "");
            m_media.push_back(std::move(media));
        }
    }
    // Freed on success and failure alike; the media entries hold their own copies of the strings.
    gst_sdp_message_free(sdp);
    return parsed;
}

}  // namespace rtspcore
