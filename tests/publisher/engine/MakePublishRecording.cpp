// Test helper: writes the recording that the publishing tests play, the media header naming an
// H.264 program stream followed by our program stream (with its stream map) of the video of a
// generated source, with no marking that would keep it from being published. Given an audio
// source and its codec ("aac" or "alaw"), the recording carries that sound too, interleaved with
// the pictures by time as a recorder writes it: AAC as ADTS frames, several to a PES packet that
// is stamped with the time of its first. Given a gap too, the recording holds the source twice,
// the second part's stamps that many seconds after the first's, as a recorder that stopped
// recording for that long writes into one file.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "media/MediaHeader.h"
#include "media/MediaHeaderReader.h"
#include "media/ps/ProgramStreamWriter.h"
#include "testkit/FfmpegMedia.h"

namespace {

struct Sound {
    uint16_t codec = AUDIO_NONE;
    uint8_t channels = 0;
    uint32_t sampleRate = 0;
};

// AudioSpecificConfig: the rate index and the channel configuration.
Sound AacSound(const std::vector<uint8_t>& config)
{
    static const uint32_t kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                      22050, 16000, 12000, 11025, 8000,  7350};
    Sound sound;
    sound.codec = AUDIO_AAC;
    if (config.size() >= 2) {
        const unsigned index = ((config[0] & 0x07) << 1) | (config[1] >> 7);
        sound.sampleRate = index < 13 ? kRates[index] : 0;
        sound.channels = static_cast<uint8_t>((config[1] >> 3) & 0x0F);
    }
    return sound;
}

// AAC frames gathered into one PES packet, as recorders and common muxers write them.
constexpr std::size_t kAacFramesPerPes = 4;

// One raw AAC frame behind an ADTS header made from the AudioSpecificConfig.
void AppendAdts(const std::vector<uint8_t>& config, const std::vector<uint8_t>& frame,
                std::vector<uint8_t>& out)
{
    const unsigned profile = (config[0] >> 3) - 1;
    const unsigned rateIndex = ((config[0] & 0x07) << 1) | (config[1] >> 7);
    const unsigned channels = (config[1] >> 3) & 0x0F;
    const std::size_t length = 7 + frame.size();
    const uint8_t header[] = {0xFF,
                              0xF1,
                              static_cast<uint8_t>((profile << 6) | (rateIndex << 2) | (channels >> 2)),
                              static_cast<uint8_t>(((channels & 3) << 6) | (length >> 11)),
                              static_cast<uint8_t>(length >> 3),
                              static_cast<uint8_t>(((length & 7) << 5) | 0x1F),
                              0xFC};
    out.insert(out.end(), std::begin(header), std::end(header));
    out.insert(out.end(), frame.begin(), frame.end());
}

int64_t DecodeTime(const pstest::Packet& packet)
{
    return packet.dts >= 0 ? packet.dts : packet.pts;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 5 && argc != 6) {
        std::cerr << "usage: make_publish_recording SOURCE OUTPUT [AUDIO_SOURCE aac|alaw "
                     "[GAP_SECONDS]]\n";
        return 2;
    }
    const pstest::Demuxed source = pstest::DemuxFirst(argv[1], true);
    if (source.packets.empty()) {
        std::cerr << "make_publish_recording: no video in " << argv[1] << "\n";
        return 1;
    }
    pstest::Demuxed sound;
    Sound format;
    if (argc >= 5) {
        sound = pstest::DemuxFirst(argv[3], false);
        const std::string codec = argv[4];
        if (codec == "aac")
            format = AacSound(sound.extradata);
        else if (codec == "alaw")
            format = Sound{AUDIO_G711_ALAW, 1, 8000};
        if (sound.packets.empty() || format.codec == AUDIO_NONE ||
            (format.codec == AUDIO_AAC && sound.extradata.size() < 2)) {
            std::cerr << "make_publish_recording: no " << codec << " sound in " << argv[3] << "\n";
            return 1;
        }
    }
    const MediaHeader header(MAGIC_MEDIA_HEADER, MEDIA_HEADER_VERSION, 0, SYSTEM_MPEG2_PS,
                             VIDEO_H264, format.codec, format.channels,
                             format.codec == AUDIO_NONE ? 0 : 16, format.sampleRate, 0);
    std::vector<uint8_t> out(MEDIA_HEADER_SIZE);
    media::WriteMediaHeader(header, out.data());
    media::ProgramStreamWriter writer;
    const int video = writer.AddVideoStream(VIDEO_H264);
    const int audio = format.codec == AUDIO_NONE
                          ? -1
                          : writer.AddAudioStream(format.codec);
    if (format.codec != AUDIO_NONE && audio < 0)
        return 1;
    // The sound source starts at 0, where the pictures' earliest presentation time lies, and
    // ends where the last picture stops being shown: a pass lasts as long in both.
    int64_t start = source.packets.front().pts;
    int64_t last = start;
    for (const pstest::Packet& packet : source.packets) {
        start = std::min(start, packet.pts);
        last = std::max(last, packet.pts);
    }
    const int64_t end =
        last + (last - start) / std::max<int64_t>(1, static_cast<int64_t>(source.packets.size()) - 1);
    for (pstest::Packet& frame : sound.packets) {
        frame.pts += start;
        frame.dts = frame.dts >= 0 ? frame.dts + start : -1;
    }
    const int64_t gap = argc == 6 ? std::stoll(argv[5]) * 90000 : 0;
    std::size_t nextSound = 0;
    // The sound up to `until`, in PES packets (several AAC frames each) stamped with their first,
    // `shift` later.
    const auto writeSound = [&](int64_t until, int64_t shift) {
        while (nextSound < sound.packets.size() && DecodeTime(sound.packets[nextSound]) <= until &&
               sound.packets[nextSound].pts < end) {
            const pstest::Packet& first = sound.packets[nextSound];
            std::vector<uint8_t> bytes;
            const std::size_t count = format.codec == AUDIO_AAC ? kAacFramesPerPes : 1;
            for (std::size_t i = 0; i < count && nextSound < sound.packets.size() &&
                                    sound.packets[nextSound].pts < end;
                 ++i, ++nextSound) {
                if (format.codec == AUDIO_AAC)
                    AppendAdts(sound.extradata, sound.packets[nextSound].data, bytes);
                else
                    bytes = sound.packets[nextSound].data;
            }
            media::EncodedPacket encoded;
            encoded.data = bytes.data();
            encoded.size = bytes.size();
            encoded.pts = first.pts + shift;
            encoded.keyFrame = true;
            if (!writer.WritePacket(audio, encoded, out))
                return false;
        }
        return true;
    };
    for (int64_t shift = 0; shift <= gap; shift += std::max<int64_t>(gap, 1)) {
        nextSound = 0;
        for (const pstest::Packet& packet : source.packets) {
            if (!writeSound(DecodeTime(packet), shift))
                return 1;
            media::EncodedPacket encoded;
            encoded.data = packet.data.data();
            encoded.size = packet.data.size();
            encoded.pts = packet.pts + shift;
            encoded.dts = packet.dts >= 0 ? packet.dts + shift : packet.dts;
            encoded.keyFrame = packet.keyFrame;
            if (!writer.WritePacket(video, encoded, out))
                return 1;
        }
        if (!writeSound(end, shift))
            return 1;
    }
    writer.WriteEnd(out);
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return file.good() ? 0 : 1;
}
