/*
 * Decodes the recorders' descriptors and turns them, with a map's stream types, into the codes and
 * figures of the probe result. The transport stream detector passes one RecorderDescriptors
 * through the program's loop and then the streams' loops, so what ReadDescriptor stores in one
 * call, above all the signature, governs the later ones. MapStreamTypes comes last, once
 * NoteStreamType has gathered the types.
 */
#include "RecorderDescriptors.h"

#include "Bytes.h"
#include "media/MediaHeader.h"
#include "media/ps/StreamTypes.h"

namespace mediaprobe {
namespace {

constexpr uint8_t kTagSignature = 0x40;
constexpr uint8_t kTagSignature2 = 0x41;
constexpr uint8_t kTagVideo = 0x42;
constexpr uint8_t kTagAudio = 0x43;
constexpr uint8_t kTagOther = 0x44;
constexpr uint8_t kH264StreamType = 0x1B;

// The body length of a known tag, 0 for other tags.
std::size_t KnownLength(uint8_t tag)
{
    // ReadDescriptor indexes without bounds checks because of these lengths: 14 body bytes after
    // the 2-byte head reach d[15], the last byte the video case reads, and 10 reach d[11], beyond
    // the audio case's d[10].
    switch (tag) {
        case kTagSignature:
        case kTagVideo:
            return 14;
        case kTagSignature2:
            return 18;
        case kTagAudio:
        case kTagOther:
            return 10;
        default:
            return 0;
    }
}

bool HasSignature(const uint8_t* d)
{
    return d[2] == 'B' && d[3] == 'V';
}

// Byte numbers count from the tag.
void ReadDescriptor(const uint8_t* d, RecorderDescriptors& out)
{
    switch (d[0]) {
        case kTagSignature:
            if (HasSignature(d)) {
                out.signature = true;
                out.version = Be16(d + 4);
            }
            break;
        case kTagSignature2:
            // No version is read from this tag, so with it alone version stays 0 and the video
            // case sets h264Flag.
            if (HasSignature(d))
                out.signature = true;
            break;
        case kTagVideo:
            if (out.signature) {
                out.width = Be16(d + 6);
                out.height = Be16(d + 8);
                // Streams before version 2 of the descriptors are always H.264.
                out.h264Flag = out.version < 2 || (d[10] & 0x10) != 0;
                // A 23-bit number, 16 bits and then the top 7 of d[15]: 28 and 0x20 give 28 * 128
                // + 16 = 3600.
                out.frameInterval = uint32_t{Be16(d + 13)} * 128 + (d[15] >> 1);
            }
            break;
        case kTagAudio:
            if (out.signature) {
                out.channels = static_cast<uint8_t>((d[4] & 1) + 1);
                // 22 bits, 16 and then the top 6 of d[7]: 125 and 0 give 8000.
                out.sampleRate = uint32_t{Be16(d + 5)} * 64 + (d[7] >> 2);
                out.bitRate = uint32_t{Be16(d + 8)} * 64 + (d[10] >> 2);
            }
            break;
        default:
            break;
    }
}

}  // namespace

void ReadRecorderDescriptors(const uint8_t* data, std::size_t length, RecorderDescriptors& out)
{
    std::size_t position = 0;
    while (Fits(length, position, 2)) {
        const uint8_t* d = data + position;
        const std::size_t bodyLength = d[1];
        if (!Fits(length, position + 2, bodyLength))
            return;
        const std::size_t known = KnownLength(d[0]);
        if (known != 0) {
            if (bodyLength != known)
                return;
            ReadDescriptor(d, out);
        }
        // The 2 head bytes move the loop on even when an unknown tag has an empty body.
        position += 2 + bodyLength;
    }
}

void NoteStreamType(uint8_t streamType, StreamTypes& types)
{
    if (media::VideoCodecOfStreamType(streamType) != VIDEO_NONE)
        types.video = streamType;
    else if (media::AudioCodecOfStreamType(streamType) != AUDIO_NONE)
        types.audio = streamType;
}

void MapStreamTypes(const StreamTypes& types, const RecorderDescriptors& descriptors,
                    ProbeResult& result, MediaDetail* detail)
{
    result.videoCodec = media::VideoCodecOfStreamType(types.video);
    // h264Flag starts false, so H.264 without a recorder's video descriptor gets VIDEO_CODE_110
    // too.
    result.videoExtra =
        types.video == kH264StreamType && !descriptors.h264Flag ? VIDEO_CODE_110 : 0;
    result.audioCodec = media::AudioCodecOfStreamType(types.audio);
    // Without a signature the audio figures keep what they had, and the transport stream detector
    // may then fill them from an ADTS header.
    if (descriptors.signature) {
        result.audioChannels = descriptors.channels;
        result.audioBitsPerSample = 16;
        result.audioSampleRate = descriptors.sampleRate;
        result.audioBitRate = descriptors.bitRate;
    }
    if (detail == nullptr)
        return;
    detail->videoCount = result.videoCodec != VIDEO_NONE ? 1 : 0;
    VideoDetail& video = detail->video[0];
    video.codec = result.videoCodec;
    video.width = descriptors.width;
    video.height = descriptors.height;
    // Whole-number division: 3600 gives 25 and 3003 gives 29. The zero test keeps an absent
    // interval out of the divisor.
    video.frameRate = descriptors.frameInterval == 0 ? 25 : 90000 / descriptors.frameInterval;
    detail->audioCount = result.audioCodec != AUDIO_NONE ? 1 : 0;
    AudioDetail& audio = detail->audio[0];
    audio.codec = result.audioCodec;
    if (descriptors.signature) {
        audio.channels = descriptors.channels;
        audio.bitsPerSample = 16;
        audio.sampleRate = descriptors.sampleRate;
        audio.bitRate = descriptors.bitRate;
    }
}

}  // namespace mediaprobe
