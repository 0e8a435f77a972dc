/*
 * Decides whether a source's system format, video codec and audio codec can be published over HLS,
 * RTSP or RTMP, and whether its sound goes along. CheckPublishCompat screens the system format,
 * picks the protocol's audio list and row table, and Check searches them. DetectLocalFile first
 * probes a file through ProbeLocalFile, which serialises use of the shared probe buffer, then
 * feeds the codes found into the same check. The outcome is a PUBLISH_CHECK code, which
 * IsPublishAccepted reduces to yes or no.
 */
#include "probe/PublishCapability.h"

#include <iterator>
#include <mutex>

#include "media/MediaHeader.h"
#include "probe/MediaProbe.h"
#include "probe/PublishTypes.h"

namespace mediaprobe {
namespace {

// One accepted combination; its audio flag says whether the audio is published with the video
// (1) or the video alone (0).
struct CapabilityRow {
    uint32_t systemFormat;
    uint32_t videoCodec;
    uint32_t audioCodec;
    // A 0 still means the combination is accepted; a refused combination has no row at all.
    uint32_t audioFlag;
};

// SYSTEM_UNKNOWN is listed on purpose of the tables: each has a row accepting it with H.264 and no
// audio.
const uint16_t kSystemFormats[] = {SYSTEM_MPEG2_PS, SYSTEM_MPEG2_TS, SYSTEM_RTP, SYSTEM_UNKNOWN,
                                   SYSTEM_NATIVE};
// Shorter than the RTSP and RTMP list: AUDIO_G726_16 over HLS is refused as an audio error,
// whereas the other two can still publish the video alone.
const uint16_t kHlsAudio[] = {AUDIO_G711_ALAW, AUDIO_G711_ULAW, AUDIO_G7221,
                              AUDIO_AAC,       AUDIO_MPEG,      AUDIO_NONE};
const uint16_t kRtspRtmpAudio[] = {AUDIO_G711_ALAW,      AUDIO_G711_ULAW, AUDIO_G7221,
                                   AUDIO_STREAM_TYPE_96, AUDIO_G726_16,   AUDIO_AAC,
                                   AUDIO_MPEG,           AUDIO_NONE};

// The only table with H.265 rows, and those cover program streams and RTP but not transport
// streams. Transport streams also have no AUDIO_MPEG row, so that pairing passes the audio list
// yet ends in PUBLISH_CHECK_NO_ROW.
const CapabilityRow kRtspRows[] = {
    {SYSTEM_MPEG2_PS, VIDEO_H264, AUDIO_G711_ALAW, 1},
    {SYSTEM_MPEG2_PS, VIDEO_H264, AUDIO_G711_ULAW, 1},
    {SYSTEM_MPEG2_PS, VIDEO_H264, AUDIO_G7221, 1},
    {SYSTEM_MPEG2_PS, VIDEO_H264, AUDIO_STREAM_TYPE_96, 0},
    {SYSTEM_MPEG2_PS, VIDEO_H264, AUDIO_G726_16, 0},
    {SYSTEM_MPEG2_PS, VIDEO_H264, AUDIO_AAC, 1},
    {SYSTEM_MPEG2_PS, VIDEO_H264, AUDIO_MPEG, 1},
    {SYSTEM_MPEG2_PS, VIDEO_H264, AUDIO_NONE, 0},
    {SYSTEM_RTP, VIDEO_H264, AUDIO_G711_ALAW, 1},
    {SYSTEM_RTP, VIDEO_H264, AUDIO_G711_ULAW, 1},
    {SYSTEM_RTP, VIDEO_H264, AUDIO_G7221, 1},
    {SYSTEM_RTP, VIDEO_H264, AUDIO_STREAM_TYPE_96, 0},
    {SYSTEM_RTP, VIDEO_H264, AUDIO_G726_16, 0},
    {SYSTEM_RTP, VIDEO_H264, AUDIO_AAC, 1},
    {SYSTEM_RTP, VIDEO_H264, AUDIO_MPEG, 1},
    {SYSTEM_RTP, VIDEO_H264, AUDIO_NONE, 0},
    {SYSTEM_MPEG2_TS, VIDEO_H264, AUDIO_G711_ALAW, 1},
    {SYSTEM_MPEG2_TS, VIDEO_H264, AUDIO_G711_ULAW, 1},
    {SYSTEM_MPEG2_TS, VIDEO_H264, AUDIO_G7221, 1},
    {SYSTEM_MPEG2_TS, VIDEO_H264, AUDIO_STREAM_TYPE_96, 0},
    {SYSTEM_MPEG2_TS, VIDEO_H264, AUDIO_G726_16, 0},
    {SYSTEM_MPEG2_TS, VIDEO_H264, AUDIO_AAC, 1},
    {SYSTEM_MPEG2_TS, VIDEO_H264, AUDIO_NONE, 0},
    {SYSTEM_NATIVE, VIDEO_H264, AUDIO_NONE, 0},
    {SYSTEM_UNKNOWN, VIDEO_H264, AUDIO_NONE, 0},
    {SYSTEM_MPEG2_PS, VIDEO_H265, AUDIO_G711_ALAW, 1},
    {SYSTEM_MPEG2_PS, VIDEO_H265, AUDIO_G711_ULAW, 1},
    {SYSTEM_MPEG2_PS, VIDEO_H265, AUDIO_G7221, 1},
    {SYSTEM_MPEG2_PS, VIDEO_H265, AUDIO_STREAM_TYPE_96, 0},
    {SYSTEM_MPEG2_PS, VIDEO_H265, AUDIO_G726_16, 0},
    {SYSTEM_MPEG2_PS, VIDEO_H265, AUDIO_AAC, 1},
    {SYSTEM_MPEG2_PS, VIDEO_H265, AUDIO_MPEG, 1},
    {SYSTEM_MPEG2_PS, VIDEO_H265, AUDIO_NONE, 0},
    {SYSTEM_RTP, VIDEO_H265, AUDIO_G711_ALAW, 1},
    {SYSTEM_RTP, VIDEO_H265, AUDIO_G711_ULAW, 1},
    {SYSTEM_RTP, VIDEO_H265, AUDIO_G7221, 1},
    {SYSTEM_RTP, VIDEO_H265, AUDIO_STREAM_TYPE_96, 0},
    {SYSTEM_RTP, VIDEO_H265, AUDIO_G726_16, 0},
    {SYSTEM_RTP, VIDEO_H265, AUDIO_AAC, 1},
    {SYSTEM_RTP, VIDEO_H265, AUDIO_MPEG, 1},
    {SYSTEM_RTP, VIDEO_H265, AUDIO_NONE, 0},
};

// AAC is the only audio carried along here; the other listed codecs are accepted with the video
// alone.
const CapabilityRow kHlsRows[] = {
    {SYSTEM_MPEG2_PS, VIDEO_H264, AUDIO_G711_ALAW, 0},
    {SYSTEM_MPEG2_PS, VIDEO_H264, AUDIO_G711_ULAW, 0},
    {SYSTEM_MPEG2_PS, VIDEO_H264, AUDIO_G7221, 0},
    {SYSTEM_MPEG2_PS, VIDEO_H264, AUDIO_AAC, 1},
    {SYSTEM_MPEG2_PS, VIDEO_H264, AUDIO_MPEG, 0},
    {SYSTEM_MPEG2_PS, VIDEO_H264, AUDIO_NONE, 0},
    {SYSTEM_RTP, VIDEO_H264, AUDIO_G711_ALAW, 0},
    {SYSTEM_RTP, VIDEO_H264, AUDIO_G711_ULAW, 0},
    {SYSTEM_RTP, VIDEO_H264, AUDIO_G7221, 0},
    {SYSTEM_RTP, VIDEO_H264, AUDIO_AAC, 1},
    {SYSTEM_RTP, VIDEO_H264, AUDIO_MPEG, 0},
    {SYSTEM_RTP, VIDEO_H264, AUDIO_NONE, 0},
    {SYSTEM_MPEG2_TS, VIDEO_H264, AUDIO_G711_ALAW, 0},
    {SYSTEM_MPEG2_TS, VIDEO_H264, AUDIO_G711_ULAW, 0},
    {SYSTEM_MPEG2_TS, VIDEO_H264, AUDIO_G7221, 0},
    {SYSTEM_MPEG2_TS, VIDEO_H264, AUDIO_AAC, 1},
    {SYSTEM_MPEG2_TS, VIDEO_H264, AUDIO_NONE, 0},
    {SYSTEM_NATIVE, VIDEO_H264, AUDIO_NONE, 0},
    {SYSTEM_UNKNOWN, VIDEO_H264, AUDIO_NONE, 0},
};

// Shares its audio list with RTSP but not its flags: G.722.1 and MPEG audio are dropped here,
// while G.711 and AAC are kept.
const CapabilityRow kRtmpRows[] = {
    {SYSTEM_MPEG2_PS, VIDEO_H264, AUDIO_G711_ALAW, 1},
    {SYSTEM_MPEG2_PS, VIDEO_H264, AUDIO_G711_ULAW, 1},
    {SYSTEM_MPEG2_PS, VIDEO_H264, AUDIO_G7221, 0},
    {SYSTEM_MPEG2_PS, VIDEO_H264, AUDIO_STREAM_TYPE_96, 0},
    {SYSTEM_MPEG2_PS, VIDEO_H264, AUDIO_G726_16, 0},
    {SYSTEM_MPEG2_PS, VIDEO_H264, AUDIO_AAC, 1},
    {SYSTEM_MPEG2_PS, VIDEO_H264, AUDIO_MPEG, 0},
    {SYSTEM_MPEG2_PS, VIDEO_H264, AUDIO_NONE, 0},
    {SYSTEM_RTP, VIDEO_H264, AUDIO_G711_ALAW, 1},
    {SYSTEM_RTP, VIDEO_H264, AUDIO_G711_ULAW, 1},
    {SYSTEM_RTP, VIDEO_H264, AUDIO_G7221, 0},
    {SYSTEM_RTP, VIDEO_H264, AUDIO_STREAM_TYPE_96, 0},
    {SYSTEM_RTP, VIDEO_H264, AUDIO_G726_16, 0},
    {SYSTEM_RTP, VIDEO_H264, AUDIO_AAC, 1},
    {SYSTEM_RTP, VIDEO_H264, AUDIO_MPEG, 0},
    {SYSTEM_RTP, VIDEO_H264, AUDIO_NONE, 0},
    {SYSTEM_MPEG2_TS, VIDEO_H264, AUDIO_G711_ALAW, 1},
    {SYSTEM_MPEG2_TS, VIDEO_H264, AUDIO_G711_ULAW, 1},
    {SYSTEM_MPEG2_TS, VIDEO_H264, AUDIO_G7221, 0},
    {SYSTEM_MPEG2_TS, VIDEO_H264, AUDIO_STREAM_TYPE_96, 0},
    {SYSTEM_MPEG2_TS, VIDEO_H264, AUDIO_G726_16, 0},
    {SYSTEM_MPEG2_TS, VIDEO_H264, AUDIO_AAC, 1},
    {SYSTEM_MPEG2_TS, VIDEO_H264, AUDIO_NONE, 0},
    {SYSTEM_NATIVE, VIDEO_H264, AUDIO_NONE, 0},
    {SYSTEM_UNKNOWN, VIDEO_H264, AUDIO_NONE, 0},
};

// Adding or losing a row stops the build until the count is changed too. A row edited in place is
// not noticed.
static_assert(std::size(kRtspRows) == 41 && std::size(kHlsRows) == 19 &&
              std::size(kRtmpRows) == 25);

// Taking the list by array reference lets the compiler deduce its length, so a list can grow
// without a separate count to maintain.
template <typename T, std::size_t N>
bool Contains(const T (&list)[N], uint16_t value)
{
    for (const T& item : list) {
        if (item == value)
            return true;
    }
    return false;
}

// Audio is tested before the rows, so an unlisted audio codec is reported as such even when the
// video codec would fail as well. For example, a program stream with H.264 and AUDIO_G7221 finds
// flag 1 over RTSP and gives PUBLISH_CHECK_WITH_AUDIO, but flag 0 over RTMP and gives
// PUBLISH_CHECK_VIDEO_ONLY.
template <std::size_t A, std::size_t R>
int Check(const uint16_t (&audioList)[A], const CapabilityRow (&rows)[R], uint16_t systemFormat,
          uint16_t videoCodec, uint16_t audioCodec)
{
    if (!Contains(audioList, audioCodec))
        return PUBLISH_CHECK_AUDIO;
    for (const CapabilityRow& row : rows) {
        if (row.systemFormat == systemFormat && row.videoCodec == videoCodec &&
            row.audioCodec == audioCodec)
            // A source without sound loses nothing: only sound that is there is left out.
            return row.audioFlag == 1 || audioCodec == AUDIO_NONE ? PUBLISH_CHECK_WITH_AUDIO
                                                                  : PUBLISH_CHECK_VIDEO_ONLY;
    }
    // Reached when the audio codec is listed but the combination is not, such as H.265 with AAC
    // over RTMP.
    return PUBLISH_CHECK_NO_ROW;
}

// The probe buffer is shared, and task threads may start several probes at once.
std::mutex g_probeMutex;

}  // namespace

// The system format is judged before the publish type, so when both are bad the caller gets
// PUBLISH_CHECK_SYSTEM, not PUBLISH_CHECK_BAD_TYPE.
int CheckPublishCompat(uint16_t systemFormat, uint16_t videoCodec, uint16_t audioCodec,
                       int publishType)
{
    if (!Contains(kSystemFormats, systemFormat))
        return PUBLISH_CHECK_SYSTEM;
    switch (publishType) {
        case RVH_PUBLISH_HLS:
            return Check(kHlsAudio, kHlsRows, systemFormat, videoCodec, audioCodec);
        case RVH_PUBLISH_RTSP:
            return Check(kRtspRtmpAudio, kRtspRows, systemFormat, videoCodec, audioCodec);
        case RVH_PUBLISH_RTMP:
            return Check(kRtspRtmpAudio, kRtmpRows, systemFormat, videoCodec, audioCodec);
        default:
            return PUBLISH_CHECK_BAD_TYPE;
    }
}

// Test check codes through this function and not for zero or non-zero: two different codes mean
// acceptance, and the rest give the reason for refusal.
bool IsPublishAccepted(int check)
{
    return check == PUBLISH_CHECK_WITH_AUDIO || check == PUBLISH_CHECK_VIDEO_ONLY;
}

bool ProbeLocalFile(const char* path, ProbeResult* result)
{
    // Held until ProbeFile has returned, since the shared buffer is in use for the whole probe;
    // concurrent callers wait their turn. The mutex is not recursive, so nothing called under it
    // may come back here.
    const std::lock_guard<std::mutex> lock(g_probeMutex);
    return ProbeFile(path, result, GetProbeBuffer(), PROBE_BUFFER_SIZE) == PROBE_OK;
}

int DetectLocalFile(const char* path, int publishType)
{
    ProbeResult result{};
    // Any answer but PROBE_OK becomes this one code, so the caller cannot tell why the probe
    // failed.
    if (!ProbeLocalFile(path, &result))
        return PUBLISH_CHECK_NOT_RECOGNISED;
    // The lock is already released here; the check needs none, as it reads only constant tables
    // and this call's own result.
    return CheckPublishCompat(result.systemFormat, result.videoCodec, result.audioCodec,
                              publishType);
}

}  // namespace mediaprobe
