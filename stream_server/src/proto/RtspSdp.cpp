/*
 * Writes the SDP that describes a publish to its players and prepares the parameter sets named in
 * it. ReadParameterSets strips start codes and sorts the units, and BuildSdp expects the result in
 * its input's `sets`. BuildSdp then joins a session part, a video part and, if its format can be
 * described, an audio part. Helpers return complete lines ending in CRLF, or an empty string for a
 * line to leave out, so results can be appended without checks. Nothing is shared between calls.
 */
#include "proto/RtspSdp.h"

#include <cstdarg>
#include <cstdio>
#include <iterator>

#include "codec/RVH_Base64.h"
#include "media/MediaHeader.h"
#include "media/aac/AacConfig.h"
#include "media/nal/NalSyntax.h"
#include "media/rtp/RtpCodecFactory.h"
#include "proto/SrtpProtector.h"

namespace pelliton {

namespace {
constexpr int kKeyAndSaltBytes = 30;
// H.265 parameter-set unit types (H.265 table 7-1).
constexpr int kH265Vps = 32;
constexpr int kH265Sps = 33;
constexpr int kH265Pps = 34;

std::string Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Line(const char* format, ...)
{
    // Formatted text is limited to 511 characters; the line ending is added afterwards and so is
    // not part of that limit.
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return std::string(text) + "\r\n";
}

std::string Media(const char* kind, int payloadType, const SrtpKeyBlock& key, bool encrypt)
{
    if (!encrypt || !SrtpProtector::Supports(key))
        return Line("m=%s 0 RTP/AVP %d", kind, payloadType);
    // All 30 bytes of master key and salt, zero bytes included (RFC 4568 6.1).
    return Line("m=%s 0 RTP/SAVP %d", kind, payloadType) +
           "a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:" +
           RVH_Base64Encode(kKeyAndSaltBytes, key.key) + "\r\n";
}

std::string Base64(const std::vector<uint8_t>& bytes)
{
    return RVH_Base64Encode(static_cast<int>(bytes.size()), bytes.data());
}

std::string H264Fmtp(int payloadType, const VideoParameterSets& sets)
{
    // The profile is read from the three bytes after the unit header, so a shorter SPS yields no
    // line. The sets must have lost their start codes by now: 67 42 00 1F gives profile-level-id
    // 42001F.
    if (sets.sps.size() < 4)
        return std::string();
    const unsigned profile =
        static_cast<unsigned>(sets.sps[1] << 16 | sets.sps[2] << 8 | sets.sps[3]);
    return Line("a=fmtp:%d packetization-mode=1;profile-level-id=%06X;sprop-parameter-sets=%s,%s",
                payloadType, profile, Base64(sets.sps).c_str(), Base64(sets.pps).c_str());
}

// RFC 7798 7.1: each parameter set in a parameter of its own.
std::string H265Fmtp(int payloadType, const VideoParameterSets& sets)
{
    std::string parameters;
    for (const auto& [name, bytes] :
         {std::pair{"sprop-vps", &sets.vps}, {"sprop-sps", &sets.sps}, {"sprop-pps", &sets.pps}}) {
        // An absent set leaves out its parameter and its separator: with no VPS the list begins at
        // sprop-sps, without a leading semicolon.
        if (!bytes->empty())
            parameters +=
                (parameters.empty() ? "" : ";") + std::string(name) + "=" + Base64(*bytes);
    }
    return parameters.empty() ? std::string()
                              : "a=fmtp:" + std::to_string(payloadType) + " " + parameters + "\r\n";
}

std::string Rtpmap(int payloadType, uint32_t codec)
{
    const char* name = RtspCodecName(codec);
    // An unnamed codec gives an empty string rather than a broken line; for audio, that result is
    // what makes HasDescribedAudio drop the track.
    return *name == '\0' ? std::string()
                         : Line("a=rtpmap:%d %s/%d", payloadType, name,
                                static_cast<int>(media::RtpClockRate(codec, 0)));
}

// RFC 3640 AAC-hbr, as the publisher packs it: one 16-bit AU header (13 bits of size, 3 of
// index) before each raw frame. The configuration is the stream's own when the host knows it, and
// the channel count of the media line is then the one it names; until then AAC LC at the
// described rate and channels.
std::string AacTrack(int payloadType, const RtspMediaDesc& desc)
{
    // Two zero leading bytes mean that the host has not given a configuration.
    const bool known = desc.audioConfig[0] != 0 || desc.audioConfig[1] != 0;
    const uint32_t named =
        known ? media::AacConfigChannels(desc.audioConfig, sizeof desc.audioConfig) : 0;
    // Order of preference: the channels named by the configuration, then the described count, then
    // 1 when that is 0. The same number goes into the generated configuration and the rtpmap line,
    // so the two agree.
    const uint32_t channels = named != 0 ? named : desc.audioChannels == 0 ? 1 : desc.audioChannels;
    const std::vector<uint8_t> bytes =
        known ? std::vector<uint8_t>(std::begin(desc.audioConfig), std::end(desc.audioConfig))
              : media::AacLcConfig(desc.audioSampleRate, channels);
    std::string config;
    for (const uint8_t byte : bytes) {
        // Two digits and the terminator: the bytes 12 10 become the text "1210".
        char hex[3];
        snprintf(hex, sizeof hex, "%02X", byte);
        config += hex;
    }
    // Without a configuration a player could not decode the frames, so the track counts as one
    // that cannot be described.
    if (config.empty())
        return std::string();
    return Line("a=rtpmap:%d MPEG4-GENERIC/%u/%u", payloadType, desc.audioSampleRate, channels) +
           Line(
               "a=fmtp:%d streamtype=5;profile-level-id=1;mode=AAC-hbr;sizelength=13;"
               "indexlength=3;indexdeltalength=3;config=%s",
               payloadType, config.c_str());
}

// The attribute lines that name the audio track's format; empty for a track that cannot be
// described (a player could neither set it up nor decode it).
std::string AudioFormat(const RtspMediaDesc& desc)
{
    // AAC is taken first because RtspCodecName has no name for it, and Rtpmap would return an
    // empty string.
    if (desc.audioCodec == AUDIO_AAC)
        return AacTrack(desc.audioPayloadType, desc);
    return Rtpmap(desc.audioPayloadType, desc.audioCodec);
}
}  // namespace

bool HasDescribedAudio(const RtspMediaDesc& desc)
{
    // Builds the very lines that BuildSdp would write and tests them, so the answer cannot drift
    // from the description.
    return desc.audioCodec != 0 && !AudioFormat(desc).empty();
}

const char* RtspCodecName(uint32_t codec)
{
    switch (codec) {
        case VIDEO_LEGACY:
        case VIDEO_H264:
            return "H264";
        case VIDEO_H265:
            return "H265";
        case AUDIO_MPEG:
            return "MPA";
        case AUDIO_G711_ULAW:
            return "PCMU";
        case AUDIO_G711_ALAW:
            return "PCMA";
        default:
            return "";
    }
}

std::vector<uint8_t> WithoutStartCode(const uint8_t* data, int length)
{
    if (data == nullptr || length <= 0)
        return {};
    // At most one leading start code goes: 00 00 00 01 67 42 and 00 00 01 67 42 both become 67 42,
    // and data without one is copied whole.
    int skip = 0;
    if (length >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 1)
        skip = 4;
    else if (length >= 3 && data[0] == 0 && data[1] == 0 && data[2] == 1)
        skip = 3;
    return std::vector<uint8_t>(data + skip, data + length);
}

VideoParameterSets ReadParameterSets(const RtspMediaDesc& desc)
{
    VideoParameterSets sets;
    // Every codec other than H.265 takes this path: one unit in each field, and `vps` stays empty.
    if (desc.videoCodec != VIDEO_H265) {
        sets.sps = WithoutStartCode(desc.sps, desc.spsLength);
        sets.pps = WithoutStartCode(desc.pps, desc.ppsLength);
        return sets;
    }
    // The description has no VPS field, so either H.265 field may hold several units in a row.
    // They are sorted by their own type, not by the field they came in.
    for (const auto& [data, length] :
         {std::pair{desc.sps, desc.spsLength}, {desc.pps, desc.ppsLength}}) {
        if (data == nullptr || length <= 0)
            continue;
        std::vector<media::NalSpan> units =
            media::SplitAnnexB(data, static_cast<std::size_t>(length));
        if (units.empty())  // one unit without start code
            units.push_back({data, static_cast<std::size_t>(length)});
        for (const media::NalSpan& unit : units) {
            // H.265 7.3.1.2: the type is bits 1..6 of the first byte.
            const int type = (unit.data[0] >> 1) & 0x3f;
            std::vector<uint8_t>* into = type == kH265Vps   ? &sets.vps
                                         : type == kH265Sps ? &sets.sps
                                         : type == kH265Pps ? &sets.pps
                                                            : nullptr;
            // Units of other types are skipped. A later unit of the same type replaces the earlier
            // one, and the bytes are copied, so the sets do not depend on the description's
            // buffers.
            if (into != nullptr)
                into->assign(unit.data, unit.data + unit.size);
        }
    }
    return sets;
}

std::string BuildSdp(const RtspSdpInput& input)
{
    // The caller must set `desc`; it is used without a null check.
    const RtspMediaDesc& desc = *input.desc;
    const char* name = desc.sessionName != nullptr ? desc.sessionName : "TestSession";
    std::string sdp = "v=0\r\n";
    sdp += Line("o=- %llu %llu IN IP4 %s", static_cast<unsigned long long>(input.sessionNumber),
                static_cast<unsigned long long>(input.sessionNumber), input.localIp.c_str());
    sdp += Line("s=%s", name);
    sdp += Line("c=IN IP4 %s", input.localIp.c_str());
    sdp += "t=0 0\r\na=range:npt=0-\r\n";
    const int videoPt = desc.videoPayloadType;
    sdp += Media("video", videoPt, desc.videoKey, input.encrypt);
    sdp += Rtpmap(videoPt, desc.videoCodec);
    sdp += desc.videoCodec == VIDEO_H265 ? H265Fmtp(videoPt, input.sets)
                                         : H264Fmtp(videoPt, input.sets);
    // Track 0 is video and 1 is audio, the same numbers that RtspClient::track holds, so the
    // control names and the client tracks must change together.
    sdp += "a=control:trackID=0\r\n";
    // Tested before the media line is written, so that no audio section appears without its format
    // lines.
    if (HasDescribedAudio(desc)) {
        sdp += Media("audio", desc.audioPayloadType, desc.audioKey, input.encrypt);
        sdp += AudioFormat(desc);
        sdp += "a=control:trackID=1\r\n";
    }
    return sdp;
}

std::string MaskKeys(const std::string& text)
{
    std::string out = text;
    const std::string marker = "inline:";
    // The search resumes just behind the marker, which is left in place, so each key is handled
    // once and the loop moves forward.
    for (std::size_t at = out.find(marker); at != std::string::npos;
         at = out.find(marker, at + marker.size())) {
        const std::size_t start = at + marker.size();
        const std::size_t end = out.find_first_of("\r\n", start);
        // Hides everything up to the line end, or to the end of the text if there is none:
        // "inline:AbCd" followed by CRLF becomes "inline:<hidden>" with the CRLF kept.
        out.replace(start, end == std::string::npos ? std::string::npos : end - start, "<hidden>");
    }
    return out;
}

}  // namespace pelliton
