/*
 * Fills a MEDIA_INFO in one of two ways. DescribeSource takes the codec parameters of an opened
 * source and, where its stamps may jump, has MeasurePlaced read all its packets for the length and
 * picture count. DescribeRtpFile takes the codecs from the media header and walks the interleaved
 * RTP frames, using the stamps and marker bits of the video channel. Both clear the structure
 * first, so the fields of an absent stream stay zero.
 */
#include "input/MediaDescription.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/mathematics.h>
#include <libavutil/samplefmt.h>
}

#include "LayerCodes.h"
#include "media/rtp/RtpPacket.h"

namespace trevox {
namespace {

constexpr uint8_t kInterleaveMark = '$';
constexpr int64_t kVideoClock = 90000;
constexpr AVRational kVideoTimeBase{1, kVideoClock};
constexpr double kUnknownRateFrames = 25.0;

// Prefers the bits of the coded sample, then the size of the decoded sample format, and falls back
// to 16 when neither is known. A 16-bit format has 2 bytes and gives 16.
int BitsPerSample(const AVCodecParameters* audio)
{
    if (audio->bits_per_coded_sample > 0) {
        return audio->bits_per_coded_sample;
    }
    const int bytes = av_get_bytes_per_sample(static_cast<AVSampleFormat>(audio->format));
    return bytes > 0 ? bytes * 8 : 16;
}

// The codec's name in capitals, cut to fit the field with its terminating zero.
void NameCodec(AVCodecID codec, char (&field)[16])
{
    std::snprintf(field, sizeof(field), "%s", avcodec_get_name(codec));
    for (char& c : field) {
        // The loop covers the whole field, not just the name: zero bytes stay zero under toupper.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
}

struct PlacedLength {
    int64_t ms = 0;
    int64_t pictures = 0;
};

// A source whose clock may jump is as long as its frames placed on the time line that its
// conversion uses, read to the end: a restart or a leap of its stamps adds no length. The pictures
// tell the length where there are any; the sound before and after them (an encoder's priming and
// padding) is no part of the recording's time.
PlacedLength MeasurePlaced(PacketSource& source)
{
    PlacedLength length;
    AVPacket* packet = av_packet_alloc();
    if (packet == nullptr) {
        return length;
    }
    const double fps = source.FrameRate();
    // The length of a picture in 90 kHz ticks, for packets without a duration: 3600 at 25 frames a
    // second.
    const int64_t frame = std::llround(kVideoClock / (fps > 0 ? fps : kUnknownRateFrames));
    // The limits start inverted, so the first stamp replaces both and a kind without stamps keeps
    // its end below its start.
    int64_t first[2] = {INT64_MAX, INT64_MAX};  // pictures, sound
    int64_t end[2] = {INT64_MIN, INT64_MIN};
    bool video = false;
    // Any result but 0 ends the measuring, a read error as well as the end of the source.
    while (source.ReadPacket(packet, video) == 0) {
        length.pictures += video ? 1 : 0;
        const AVRational timeBase = video ? source.VideoTimeBase() : source.AudioTimeBase();
        // Presentation times: pictures decoded ahead of their showing add no length.
        const int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (stamp != AV_NOPTS_VALUE) {
            const int64_t at = av_rescale_q(stamp, timeBase, kVideoTimeBase);
            const int64_t lasts = packet->duration > 0
                                      ? av_rescale_q(packet->duration, timeBase, kVideoTimeBase)
                                      : (video ? frame : 0);
            const int kind = video ? 0 : 1;
            first[kind] = std::min(first[kind], at);
            // The highest end is kept rather than the last one, because packets come in decoding
            // order and their presentation times may step back.
            end[kind] = std::max(end[kind], at + lasts);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    // Index 0 is pictures, 1 is sound. 250 pictures at 25 frames a second, the first at 0, end at
    // 249 * 3600 + 3600 = 900000 ticks, which gives 10000 ms.
    const int kind = end[0] > first[0] ? 0 : 1;
    length.ms =
        end[kind] > first[kind] ? av_rescale(end[kind] - first[kind], 1000, kVideoClock) : 0;
    return length;
}

}  // namespace

// When the source is measured its packets are used up on return: a caller that wants to read them
// must rewind or reopen it.
void DescribeSource(const OpenedSource& opened, MEDIA_INFO& info)
{
    const PacketSource& source = *opened.source;
    std::memset(&info, 0, sizeof(info));
    // A header that names a program stream wins over what the source says of itself.
    info.dwSysFormat = opened.hasHeader && opened.header.systemFormat == SYSTEM_MPEG2_PS
                           ? SYS_PS
                           : source.SysFormat();
    const bool measured = source.StampsMayJump();
    const PlacedLength placed = measured ? MeasurePlaced(*opened.source) : PlacedLength{};
    info.llDurationMs = measured ? placed.ms : source.DurationMs();
    if (const AVCodecParameters* video = source.Video()) {
        info.dwHasVideo = 1;
        // For our native format the header's own code is kept, since several codes share one
        // codec: VIDEO_LEGACY and VIDEO_H264 both open as H.264, and the codec id could not tell
        // them apart.
        info.dwVideoCodec = source.SysFormat() == SYS_NATIVE && opened.header.videoCodec != 0
                                ? opened.header.videoCodec
                                : VideoCodeOf(video->codec_id);
        // Given in thousands of bits a second, unlike the audio rate below, which is passed on
        // undivided.
        info.dwVideoBitRate = static_cast<int32_t>(video->bit_rate / 1000);
        info.fVideoFrameRate = static_cast<float>(source.FrameRate());
        info.wVideoWidth = static_cast<uint16_t>(video->width);
        info.wVideoHeight = static_cast<uint16_t>(video->height);
        // Without a measured count the pictures are estimated from rate and length: 25 a second
        // over 10000 ms is 250. This needs llDurationMs to be set already.
        info.llVideoFrames = measured
                                 ? placed.pictures
                                 : std::llround(source.FrameRate() * info.llDurationMs / 1000.0);
        NameCodec(video->codec_id, info.szVideoCodecName);
    }
    if (const AVCodecParameters* audio = source.Audio()) {
        info.dwHasAudio = 1;
        info.dwAudioCodec = AudioCodeOf(audio->codec_id);
        info.wAudioChannels = static_cast<uint16_t>(audio->ch_layout.nb_channels);
        info.wBitsPerSample = static_cast<uint16_t>(BitsPerSample(audio));
        info.dwSampleRate = audio->sample_rate;
        info.dwAudioBitRate = static_cast<int32_t>(audio->bit_rate);
        NameCodec(audio->codec_id, info.szAudioCodecName);
    }
}

bool DescribeRtpFile(const std::string& path, const MediaHeader& header, MEDIA_INFO& info)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    std::memset(&info, 0, sizeof(info));
    info.dwSysFormat = SYS_RTP;
    info.dwHasVideo = header.videoCodec != 0;
    info.dwVideoCodec = header.videoCodec;
    info.dwHasAudio = header.audioCodec != 0;
    info.dwAudioCodec = header.audioCodec;
    info.wAudioChannels = header.audioChannels;
    info.wBitsPerSample = header.audioBitsPerSample;
    info.dwSampleRate = static_cast<int32_t>(header.audioSampleRate);
    info.dwAudioBitRate = static_cast<int32_t>(header.audioBitRate);
    std::fseek(file, static_cast<long>(MEDIA_HEADER_SIZE), SEEK_SET);
    std::vector<uint8_t> packet;
    bool framed = true;
    bool first = true;
    uint32_t firstStamp = 0;
    uint32_t lastStamp = 0;
    uint8_t frame[4];
    while (std::fread(frame, 1, sizeof(frame), file) == sizeof(frame)) {
        // After the mark and the channel number comes a big-endian packet length: 0x05 0xDC is
        // 1500.
        const size_t size = (static_cast<size_t>(frame[2]) << 8) | frame[3];
        packet.resize(size);
        media::RtpPacket rtp;
        if (frame[0] != kInterleaveMark || std::fread(packet.data(), 1, size, file) != size ||
            !media::ParseRtpPacket(packet.data(), size, rtp)) {
            framed = false;
            break;
        }
        // Channel 0 carries the video. Packets of other channels are still read and parsed, to
        // keep in step with the framing and to check it, but do not count.
        if (frame[1] != 0) {
            continue;
        }
        if (first) {
            firstStamp = rtp.timestamp;
            first = false;
        }
        lastStamp = rtp.timestamp;
        if (rtp.marker) {
            ++info.llVideoFrames;
        }
    }
    std::fclose(file);
    if (info.llVideoFrames > 1) {
        // The subtraction is done in 32 unsigned bits, so one wrap of the RTP clock does no harm:
        // from 0xFFFFFF00 to 0x00000100 is 512 ticks.
        const double seconds = static_cast<double>(lastStamp - firstStamp) / kVideoClock;
        info.fVideoFrameRate = static_cast<float>((info.llVideoFrames - 1) / seconds);
        // The stamps span one picture less than was counted, so the last one's time is added. 250
        // pictures over 896400 ticks are 249 / 9.96 s = 25 a second, and 9960 + 40 = 10000 ms.
        info.llDurationMs = std::llround(seconds * 1000 + 1000.0 / info.fVideoFrameRate);
    }
    return framed;
}

}  // namespace trevox
