/*
 * Turns a file of groups, each with a header and a number of blocks, into FFmpeg packets with
 * millisecond stamps. Open sets up the codec parameters from the media header, then Scan passes
 * over the whole file once for size, rate, length and parameter sets, and rewinds. ReadPacket then
 * makes one packet of a video group, but one for each block of an audio group, held in
 * m_pendingAudio between calls. ReadGroup serves both passes. What Scan finds in m_timed and
 * m_frameRate decides how ReadPacket stamps the packets, so Scan must run first.
 */
#include "input/NativePacketSource.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include "LayerCodes.h"

namespace trevox {
namespace {

constexpr double kDefaultFrameRate = 25.0;

AVCodecID VideoCodecOfHeader(uint16_t code)
{
    switch (code) {
        case VIDEO_LEGACY:
        case VIDEO_H264:
            return AV_CODEC_ID_H264;
        case VIDEO_MJPEG:
            return AV_CODEC_ID_MJPEG;
        case VIDEO_MPEG4:
            return AV_CODEC_ID_MPEG4;
        case VIDEO_MPEG2:
            return AV_CODEC_ID_MPEG2VIDEO;
        case VIDEO_H265:
            return AV_CODEC_ID_HEVC;
        default:
            return AV_CODEC_ID_NONE;
    }
}

// Takes the parameter sets of a key picture (Annex B) as the stream's configuration, as a
// demuxer does for a program or transport stream: a target that keeps the configuration apart
// from the pictures (an FLV sequence header, an MP4 sample description) is written from it.
void TakeParameterSets(AVCodecParameters* video, const std::vector<uint8_t>& picture)
{
    const AVBitStreamFilter* filter = av_bsf_get_by_name("extract_extradata");
    AVBSFContext* extract = nullptr;
    AVPacket* packet = av_packet_alloc();
    // Each step needs the ones before it. When one fails, the stream keeps the configuration it
    // had and both objects are still freed below.
    if (filter != nullptr && packet != nullptr && av_bsf_alloc(filter, &extract) >= 0 &&
        avcodec_parameters_copy(extract->par_in, video) >= 0 && av_bsf_init(extract) >= 0 &&
        av_new_packet(packet, static_cast<int>(picture.size())) >= 0) {
        std::copy(picture.begin(), picture.end(), packet->data);
        size_t size = 0;
        const uint8_t* sets = nullptr;
        // The filter takes over the packet's data when it is sent, which leaves the packet empty
        // to receive the result.
        if (av_bsf_send_packet(extract, packet) >= 0 &&
            av_bsf_receive_packet(extract, packet) >= 0) {
            sets = av_packet_get_side_data(packet, AV_PKT_DATA_NEW_EXTRADATA, &size);
        }
        // The sets belong to the packet's side data and go when it is freed, so they are copied.
        // The copy comes from FFmpeg's allocator, because avcodec_parameters_free releases it, and
        // has the zeroed padding that FFmpeg's bit readers may run into.
        auto* copy = sets != nullptr && size > 0
                         ? static_cast<uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE))
                         : nullptr;
        if (copy != nullptr) {
            std::copy(sets, sets + size, copy);
            av_freep(&video->extradata);
            video->extradata = copy;
            video->extradata_size = static_cast<int>(size);
        }
    }
    av_packet_free(&packet);
    av_bsf_free(&extract);
}

}  // namespace

std::unique_ptr<NativePacketSource> NativePacketSource::Open(const std::string& path,
                                                             const MediaHeader& header)
{
    std::unique_ptr<NativePacketSource> source(new NativePacketSource);
    if (!source->m_file.Open(path)) {
        return nullptr;
    }
    const AVCodecID videoId = VideoCodecOfHeader(header.videoCodec);
    const AVCodecID audioId = HeaderAudioCodec(header.audioCodec);
    // A code without a known codec leaves the stream null, and ReadPacket passes over its groups.
    if (videoId != AV_CODEC_ID_NONE) {
        source->m_video = avcodec_parameters_alloc();
        source->m_video->codec_type = AVMEDIA_TYPE_VIDEO;
        source->m_video->codec_id = videoId;
    }
    if (audioId != AV_CODEC_ID_NONE) {
        AVCodecParameters* audio = avcodec_parameters_alloc();
        source->m_audio = audio;
        audio->codec_type = AVMEDIA_TYPE_AUDIO;
        audio->codec_id = audioId;
        const bool g722 = audioId == AV_CODEC_ID_ADPCM_G722;
        // A header without a sample rate gets the usual one of its codec: 16000 for G.722, 8000
        // for the others.
        audio->sample_rate = header.audioSampleRate > 0 ? static_cast<int>(header.audioSampleRate)
                             : g722                     ? 16000
                                                        : 8000;
        // At least one channel, as a header may leave the count at 0.
        av_channel_layout_default(&audio->ch_layout, std::max<int>(header.audioChannels, 1));
        if (g722) {
            audio->bits_per_coded_sample = 8;
        }
    }
    if (!source->Scan()) {
        return nullptr;
    }
    return source;
}

NativePacketSource::~NativePacketSource()
{
    avcodec_parameters_free(&m_video);
    avcodec_parameters_free(&m_audio);
}

int32_t NativePacketSource::SysFormat() const
{
    return SYS_NATIVE;
}

// One pass over the group headers for the picture size, the frame rate, whether the groups carry
// times, and the length; then back to the first group.
bool NativePacketSource::Scan()
{
    media::GroupHeader group;
    std::vector<uint32_t> sizes;
    uint16_t type = 0;
    bool any = false;
    int64_t lastMs = 0;
    int64_t videoGroups = 0;
    int64_t audioBytes = 0;
    std::vector<uint8_t> picture;
    const bool coded = m_video != nullptr && (m_video->codec_id == AV_CODEC_ID_H264 ||
                                              m_video->codec_id == AV_CODEC_ID_HEVC);
    // Payloads are loaded only until the parameter sets are found, as reading them all would make
    // opening a long file slow. After that ReadGroup skips the blocks. A key picture without sets
    // leaves extradata null, and the next one is tried.
    while (ReadGroup(group, coded && m_video->extradata == nullptr ? &picture : nullptr, sizes,
                     type)) {
        any = true;
        if (type == media::BLOCK_VIDEO_KEY && !picture.empty()) {
            TakeParameterSets(m_video, picture);
        }
        picture.clear();
        // One time other than 0 marks the whole file as timed; the first group may well stand at
        // 0.
        m_timed = m_timed || group.presentationMs != 0 || group.decodeMs != 0;
        lastMs = std::max<int64_t>(lastMs, group.presentationMs);
        if (group.type == media::kVideoGroup) {
            ++videoGroups;
            // The first video group that gives a width settles the size and the frame rate.
            if (m_video != nullptr && m_video->width == 0) {
                m_video->width = group.width;
                m_video->height = group.height;
                m_frameRate = group.frameRate;
            }
        } else {
            for (const uint32_t size : sizes) {
                audioBytes += size;
            }
        }
    }
    const double fps = m_frameRate > 0 ? m_frameRate : kDefaultFrameRate;
    const int64_t frameMs = static_cast<int64_t>(1000 / fps);
    // A timed file ends one frame after its latest stamp: 9960 + 40 = 10000 ms at 25 frames a
    // second. Without times the groups are counted, 250 * 1000 / 25 = 10000, and a file with sound
    // alone goes by its bytes.
    m_durationMs = m_timed           ? lastMs + (videoGroups > 0 ? frameMs : 0)
                   : videoGroups > 0 ? static_cast<int64_t>(videoGroups * 1000 / fps)
                                     : audioBytes * 1000 / m_audioBytesPerSecond;
    // The loop stops at a broken group as at the end, so a cut file still opens if one whole group
    // was read.
    return any && m_file.Rewind();
}

// Joins the blocks of a group in `payload`, with their lengths in `blockSizes` so that the caller
// can part them again. A null `payload` skips the data. `blockType` ends as the type of the last
// block and is left untouched by a group without blocks. On false the outputs may be half filled.
bool NativePacketSource::ReadGroup(media::GroupHeader& group, std::vector<uint8_t>* payload,
                                   std::vector<uint32_t>& blockSizes, uint16_t& blockType)
{
    uint8_t head[media::kGroupHeaderSize];
    if (!m_file.Read(head, sizeof(head)) || !media::UnpackGroupHeader(head, group)) {
        return false;
    }
    if (payload != nullptr) {
        payload->clear();
    }
    blockSizes.clear();
    for (uint32_t i = 0; i < group.blockCount; ++i) {
        uint8_t blockHead[media::kBlockHeaderSize];
        media::BlockHeader block;
        // A length beyond the size of the file can only be damage, and is refused before the
        // buffer is resized to it.
        if (!m_file.Read(blockHead, sizeof(blockHead)) ||
            !media::UnpackBlockHeader(blockHead, block) || block.length > m_file.Size()) {
            return false;
        }
        if (payload == nullptr) {
            if (!m_file.Skip(block.length)) {
                return false;
            }
        } else {
            const size_t at = payload->size();
            payload->resize(at + block.length);
            if (!m_file.Read(payload->data() + at, block.length)) {
                return false;
            }
        }
        blockSizes.push_back(block.length);
        blockType = block.type;
    }
    return true;
}

void NativePacketSource::TimeVideo(const media::GroupHeader& group, AVPacket* packet)
{
    if (m_timed) {
        packet->pts = group.presentationMs;
        packet->dts = group.decodeMs;
    } else {
        const double fps = m_frameRate > 0 ? m_frameRate : kDefaultFrameRate;
        // Worked out from the count rather than by adding a rounded frame time, so the error does
        // not build up: at 30 frames a second the stamps are 0, 33, 66, 100.
        packet->pts = packet->dts = static_cast<int64_t>(m_videoGroups * 1000 / fps);
    }
    ++m_videoGroups;
}

// Expects an empty packet, which the caller unreferences after use. Loops until there is something
// to hand out, as a group may belong to a stream that is not described or hold no data.
int NativePacketSource::ReadPacket(AVPacket* packet, bool& video)
{
    for (;;) {
        // Blocks left from the last audio group go out before another group is read, which keeps
        // the file's order and lets one time serve the group.
        if (!m_pendingAudio.empty()) {
            std::vector<uint8_t>& block = m_pendingAudio.front();
            if (av_new_packet(packet, static_cast<int>(block.size())) < 0) {
                return AVERROR(ENOMEM);
            }
            std::copy(block.begin(), block.end(), packet->data);
            packet->pts = packet->dts = m_pendingAudioMs;
            packet->flags = AV_PKT_FLAG_KEY;
            // Each block moves the time on by its own length: at 8000 bytes a second, 320 bytes
            // are 40 ms.
            m_pendingAudioMs += static_cast<int64_t>(block.size()) * 1000 / m_audioBytesPerSecond;
            m_pendingAudio.erase(m_pendingAudio.begin());
            video = false;
            return 0;
        }
        media::GroupHeader group;
        std::vector<uint8_t> payload;
        std::vector<uint32_t> sizes;
        uint16_t type = 0;
        if (!ReadGroup(group, &payload, sizes, type)) {
            // A group that fails to read at the end of the file is the end of the stream; anywhere
            // else it is damage.
            return m_file.AtEnd() ? AVERROR_EOF : AVERROR_INVALIDDATA;
        }
        if (group.type == media::kAudioGroup) {
            if (m_audio == nullptr) {
                continue;
            }
            size_t offset = 0;
            for (const uint32_t size : sizes) {
                m_pendingAudio.emplace_back(
                    payload.begin() + static_cast<std::ptrdiff_t>(offset),
                    payload.begin() + static_cast<std::ptrdiff_t>(offset + size));
                offset += size;
            }
            // Without times, the sound bytes before this group give its start, so m_audioBytes is
            // raised afterwards.
            m_pendingAudioMs =
                m_timed ? group.presentationMs : m_audioBytes * 1000 / m_audioBytesPerSecond;
            m_audioBytes += static_cast<int64_t>(payload.size());
            continue;
        }
        if (m_video == nullptr || payload.empty()) {
            continue;
        }
        if (av_new_packet(packet, static_cast<int>(payload.size())) < 0) {
            return AVERROR(ENOMEM);
        }
        std::copy(payload.begin(), payload.end(), packet->data);
        TimeVideo(group, packet);
        packet->flags = type == media::BLOCK_VIDEO_KEY ? AV_PKT_FLAG_KEY : 0;
        video = true;
        return 0;
    }
}

double NativePacketSource::ReadFraction() const
{
    return m_file.Fraction();
}

}  // namespace trevox
