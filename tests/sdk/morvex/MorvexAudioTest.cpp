// Audio of a program stream through the RTP target: G.711 (which a general demuxer misreads as
// MPEG audio), MPEG audio and G.722.1 each leave in their own RTP payload format with their own
// clock, every byte intact.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

extern "C" {
#include <libavutil/bswap.h>
#include <libavutil/crc.h>
}

#include "MorvexTestKit.h"
#include "TestEnv.h"
#include "WaitUntil.h"
#include "media/rtp/RtpCodecFactory.h"
#include "media/rtp/RtpPacket.h"
#include "testkit/FfmpegMedia.h"
#include "testkit/ProgramStreamSources.h"

using namespace morvextest;

namespace {

constexpr int kChunk = 16 * 1024;

struct AudioPacket {
    media::RtpPacket rtp;
    std::vector<uint8_t> bytes;  // the whole packet, which `rtp` points into
};

struct AudioOut {
    std::vector<AudioPacket> packets;
    std::vector<uint8_t> params;  // the parameter packet
};

// Feeds a stream (in 16 KiB chunks; RTP input: one packet per element) through an RTP transform
// and ends it, as a host does at the end of a publish (sound that follows the last picture waits
// for the next one until then), until `audioBytes` of audio payload came out (or the wait ends),
// and returns the audio packets.
AudioOut TransformAudio(const MediaHeader& header, const std::vector<std::vector<uint8_t>>& input,
                        std::size_t audioBytes, std::size_t headerBytes)
{
    Collector collector;
    MorvexCreateParam param{&header, 40, MORVEX_TARGET_RTP, 1440, 0, {}};
    void* handle = nullptr;
    AudioOut out;
    EXPECT_EQ(MORVEX_OK, MORVEX_Create(&handle, &param));
    if (handle == nullptr)
        return out;
    EXPECT_EQ(MORVEX_OK,
              MORVEX_RegisterDetailDataCallBack(handle, &Collector::OnPacket, &collector));
    EXPECT_EQ(MORVEX_OK, MORVEX_Start(handle, 0, 0));
    for (const std::vector<uint8_t>& piece : input)
        EXPECT_EQ(MORVEX_OK,
                  MORVEX_InputData(handle, 0, piece.data(), static_cast<int>(piece.size())));
    EXPECT_EQ(MORVEX_OK, MORVEX_Stop(handle));
    auto payloadBytes = [&] {
        std::size_t total = 0;
        for (const Delivered& packet : collector.Packets())
            if (packet.packetType == MORVEX_PACKET_AUDIO)
                total += packet.data.size() - media::RTP_HEADER_SIZE - headerBytes;
        return total;
    };
    EXPECT_TRUE(testnet::WaitUntil([&] { return payloadBytes() >= audioBytes; }))
        << payloadBytes() << " of " << audioBytes << " audio bytes came out";
    EXPECT_EQ(MORVEX_OK, MORVEX_Release(handle));
    for (const Delivered& packet : collector.Packets()) {
        if (packet.packetType == MORVEX_PACKET_PARAMS && out.params.empty())
            out.params = packet.data;
        if (packet.packetType != MORVEX_PACKET_AUDIO)
            continue;
        out.packets.push_back({{}, packet.data});
    }
    for (AudioPacket& packet : out.packets)
        EXPECT_TRUE(media::ParseRtpPacket(packet.bytes.data(), packet.bytes.size(), packet.rtp));
    return out;
}

AudioOut TransformAudio(const MediaHeader& header, const std::vector<uint8_t>& stream,
                        std::size_t audioBytes, std::size_t headerBytes)
{
    std::vector<std::vector<uint8_t>> chunks;
    for (std::size_t at = 0; at < stream.size(); at += kChunk)
        chunks.emplace_back(
            stream.begin() + static_cast<long>(at),
            stream.begin() + static_cast<long>(std::min(stream.size(), at + kChunk)));
    return TransformAudio(header, chunks, audioBytes, headerBytes);
}

MediaHeader PsHeader(uint16_t audioCodec, uint32_t sampleRate, uint32_t bitRate)
{
    return MediaHeader(MAGIC_MEDIA_HEADER, MEDIA_HEADER_VERSION, 0, SYSTEM_MPEG2_PS, VIDEO_H264,
                       audioCodec, 1, 0, sampleRate, bitRate);
}

pstest::Source VideoOf(const std::string& fixture)
{
    return {true, VIDEO_H264, pstest::DemuxFirst(testenv::Fixture(fixture), true)};
}

// Audio frames made up in the test: `count` frames of `frame` bytes each (the first bytes from
// `head`, the rest naming the frame), `step` 90 kHz ticks apart from the video's first time.
pstest::Source MadeUpAudio(uint16_t codec, const pstest::Source& video, int count,
                           std::size_t frame, const std::vector<uint8_t>& head, int64_t step)
{
    pstest::Source audio{false, codec, {}};
    const int64_t start = video.demuxed.packets.front().pts;
    for (int i = 0; i < count; ++i) {
        pstest::Packet packet;
        packet.data = head;
        packet.data.resize(frame, static_cast<uint8_t>(0x10 + i % 0x60));
        packet.pts = start + i * step;
        audio.demuxed.packets.push_back(packet);
    }
    return audio;
}

std::vector<uint8_t> Joined(const pstest::Source& audio)
{
    std::vector<uint8_t> all;
    for (const pstest::Packet& packet : audio.demuxed.packets)
        all.insert(all.end(), packet.data.begin(), packet.data.end());
    return all;
}

// A transport stream of one audio PES stream (PID 0x101, `streamType`) beside an H.264 one that
// carries nothing: PAT and PMT first, then each packet as one PES.
std::vector<uint8_t> TransportStream(const std::vector<pstest::Packet>& audio, uint8_t streamType)
{
    std::vector<uint8_t> out;
    uint8_t counters[0x2000] = {};
    auto emit = [&](uint16_t pid, std::vector<uint8_t> payload) {
        for (std::size_t at = 0; at < payload.size(); at += 184) {
            const std::size_t size = std::min<std::size_t>(184, payload.size() - at);
            const std::size_t stuffing = 184 - size;
            out.insert(out.end(), {0x47, static_cast<uint8_t>((at == 0 ? 0x40 : 0) | pid >> 8),
                                   static_cast<uint8_t>(pid),
                                   static_cast<uint8_t>((stuffing > 0 ? 0x30 : 0x10) |
                                                        (counters[pid]++ & 0x0F))});
            if (stuffing > 0) {
                out.push_back(static_cast<uint8_t>(stuffing - 1));
                if (stuffing > 1) {
                    out.push_back(0);
                    out.insert(out.end(), stuffing - 2, 0xFF);
                }
            }
            out.insert(out.end(), payload.begin() + static_cast<long>(at),
                       payload.begin() + static_cast<long>(at + size));
        }
    };
    auto section = [](uint8_t tableId, std::vector<uint8_t> body) {
        std::vector<uint8_t> sec = {tableId,
                                    static_cast<uint8_t>(0xB0 | (body.size() + 9) >> 8),
                                    static_cast<uint8_t>(body.size() + 9),
                                    0,
                                    1,
                                    0xC1,
                                    0,
                                    0};
        sec.reserve(sec.size() + body.size() + 4);
        sec.insert(sec.end(), body.begin(), body.end());
        const uint32_t crc = av_bswap32(
            av_crc(av_crc_get_table(AV_CRC_32_IEEE), 0xFFFFFFFF, sec.data(), sec.size()));
        for (int shift = 24; shift >= 0; shift -= 8)
            sec.push_back(static_cast<uint8_t>(crc >> shift));
        sec.insert(sec.begin(), 0);  // pointer field
        return sec;
    };
    emit(0, section(0, {0, 1, 0xF0, 0x00}));
    emit(0x1000, section(2, {0xE1, 0x00, 0xF0, 0x00, 0x1B, 0xE1, 0x00, 0xF0, 0x00, streamType, 0xE1,
                             0x01, 0xF0, 0x00}));
    for (const pstest::Packet& packet : audio) {
        const uint64_t t = static_cast<uint64_t>(packet.pts);
        std::vector<uint8_t> pes = {0,
                                    0,
                                    1,
                                    0xC0,
                                    static_cast<uint8_t>((packet.data.size() + 8) >> 8),
                                    static_cast<uint8_t>(packet.data.size() + 8),
                                    0x84,
                                    0x80,
                                    5,
                                    static_cast<uint8_t>(0x21 | ((t >> 29) & 0x0E)),
                                    static_cast<uint8_t>(t >> 22),
                                    static_cast<uint8_t>(((t >> 14) & 0xFE) | 1),
                                    static_cast<uint8_t>(t >> 7),
                                    static_cast<uint8_t>(((t << 1) & 0xFE) | 1)};
        pes.insert(pes.end(), packet.data.begin(), packet.data.end());
        emit(0x101, pes);
    }
    return out;
}

uint32_t AudioPayloadTypeOf(const std::vector<uint8_t>& params)
{
    return params.size() < 8 ? 0xFFFFFFFFu
                             : static_cast<uint32_t>(params[4] | params[5] << 8 | params[6] << 16 |
                                                     params[7] << 24);
}

}  // namespace

// G.711 in a program stream: the stream map says A-law or mu-law where a general demuxer sees
// MPEG audio. Every sample goes out, 8000 Hz time stamps advancing by the samples sent.
TEST(MorvexAudioTest, ProgramStreamG711GoesOutWithEverySample)
{
    const struct {
        const char* fixture;
        uint16_t codec;
        uint32_t sampleRate;  // the header's: the clock of G.711 is 8000 whatever it says
        uint8_t payloadType;
    } cases[] = {
        {"h264_alaw.mkv", AUDIO_G711_ALAW, 0, 8},
        {"h264_ulaw.mov", AUDIO_G711_ULAW, 8000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const pstest::Source video = VideoOf(c.fixture);
        const pstest::Source audio{false, c.codec,
                                   pstest::DemuxFirst(testenv::Fixture(c.fixture), false)};
        ASSERT_GE(audio.demuxed.packets.size(), 20u);
        const std::vector<uint8_t> ps = pstest::WriteProgramStream({video, audio});
        ASSERT_FALSE(ps.empty());
        const std::vector<uint8_t> samples = Joined(audio);
        const AudioOut out =
            TransformAudio(PsHeader(c.codec, c.sampleRate, 0), ps, samples.size(), 0);
        ASSERT_FALSE(out.packets.empty());
        EXPECT_EQ(AudioPayloadTypeOf(out.params), c.payloadType);
        std::vector<uint8_t> back;
        for (std::size_t i = 0; i < out.packets.size(); ++i) {
            const media::RtpPacket& rtp = out.packets[i].rtp;
            EXPECT_EQ(rtp.payloadType, c.payloadType);
            if (i > 0) {
                const media::RtpPacket& before = out.packets[i - 1].rtp;
                EXPECT_EQ(rtp.timestamp - before.timestamp, before.payloadSize) << "packet " << i;
            }
            back.insert(back.end(), rtp.payload, rtp.payload + rtp.payloadSize);
        }
        EXPECT_EQ(back, samples);
    }
}

// G.711 in a transport stream: its stream type (0x90, 0x91) is one the general demuxer does not
// know, and its PES payloads are the samples.
TEST(MorvexAudioTest, TransportStreamG711GoesOutWithEverySample)
{
    const struct {
        uint8_t streamType;
        uint16_t codec;
        uint8_t payloadType;
    } cases[] = {{0x90, AUDIO_G711_ALAW, 8}, {0x91, AUDIO_G711_ULAW, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payloadType);
        std::vector<pstest::Packet> frames;
        for (int i = 0; i < 33; ++i) {
            pstest::Packet frame;
            frame.data.assign(320, static_cast<uint8_t>(0x40 + i));
            frame.pts = 90000 + 3600 * i;
            frames.push_back(frame);
        }
        const std::vector<uint8_t> ts = TransportStream(frames, c.streamType);
        // The demuxer may hold the last packet until more input comes: 32 are looked for.
        frames.pop_back();
        std::vector<uint8_t> samples;
        for (const pstest::Packet& frame : frames)
            samples.insert(samples.end(), frame.data.begin(), frame.data.end());
        MediaHeader header = PsHeader(c.codec, 8000, 0);
        header.systemFormat = SYSTEM_MPEG2_TS;
        const AudioOut out = TransformAudio(header, ts, samples.size(), 0);
        std::vector<uint8_t> back;
        for (const AudioPacket& packet : out.packets) {
            EXPECT_EQ(packet.rtp.payloadType, c.payloadType);
            back.insert(back.end(), packet.rtp.payload,
                        packet.rtp.payload + packet.rtp.payloadSize);
        }
        back.resize(std::min(back.size(), samples.size()));
        EXPECT_EQ(back, samples);
    }
}

// MPEG audio leaves as RFC 2250 packets: payload type 14, a zero 4-byte header in front of each
// whole frame, time stamps at 90 kHz (24 ms frames are 2160 apart).
TEST(MorvexAudioTest, ProgramStreamMpegAudioGoesOutAsMpa)
{
    const pstest::Source video = VideoOf("h264.ps");
    // MPEG-1 layer II, 64 kbit/s, 48000 Hz, mono: 192-byte frames of 1152 samples.
    const pstest::Source audio =
        MadeUpAudio(AUDIO_MPEG, video, 40, 192, {0xFF, 0xFD, 0x44, 0xC4}, 2160);
    const std::vector<uint8_t> ps = pstest::WriteProgramStream({video, audio});
    ASSERT_FALSE(ps.empty());
    // The demuxer's parser may hold the last frame back and skip the first while it syncs.
    const AudioOut out = TransformAudio(PsHeader(AUDIO_MPEG, 48000, 64000), ps, 192 * 37, 4);
    ASSERT_GE(out.packets.size(), 37u);
    EXPECT_EQ(AudioPayloadTypeOf(out.params), 14u);
    // Each frame's bytes name it: its time stamp must keep its distance to the first one sent.
    const std::vector<pstest::Packet>& frames = audio.demuxed.packets;
    auto sourceOf = [&](const media::RtpPacket& rtp) {
        const std::vector<uint8_t> body(rtp.payload + 4, rtp.payload + rtp.payloadSize);
        return std::find_if(frames.begin(), frames.end(),
                            [&](const pstest::Packet& f) { return f.data == body; });
    };
    const media::RtpPacket& first = out.packets.front().rtp;
    ASSERT_NE(sourceOf(first), frames.end());
    const int64_t firstPts = sourceOf(first)->pts;
    for (const AudioPacket& packet : out.packets) {
        const media::RtpPacket& rtp = packet.rtp;
        EXPECT_EQ(rtp.payloadType, 14);
        ASSERT_EQ(rtp.payloadSize, 4u + 192u);
        EXPECT_EQ(std::vector<uint8_t>(rtp.payload, rtp.payload + 4),
                  (std::vector<uint8_t>{0, 0, 0, 0}));
        const auto source = sourceOf(rtp);
        ASSERT_NE(source, frames.end());
        EXPECT_EQ(static_cast<int64_t>(rtp.timestamp - first.timestamp), source->pts - firstPts);
    }
}

// G.722.1 (stream type 0x92, also misread as MPEG audio by a general demuxer) leaves as RFC 5577
// packets of whole 80-byte frames at a 16000 Hz clock (320 per 20 ms frame).
TEST(MorvexAudioTest, ProgramStreamG7221GoesOutInWholeFrames)
{
    const pstest::Source video = VideoOf("h264.ps");
    // Two frames per PES packet: 160 bytes every 40 ms.
    const pstest::Source audio = MadeUpAudio(AUDIO_G7221, video, 50, 160, {}, 3600);
    const std::vector<uint8_t> ps = pstest::WriteProgramStream({video, audio});
    ASSERT_FALSE(ps.empty());
    const std::vector<uint8_t> frames = Joined(audio);
    const AudioOut out = TransformAudio(PsHeader(AUDIO_G7221, 16000, 0), ps, frames.size(), 0);
    ASSERT_FALSE(out.packets.empty());
    EXPECT_EQ(AudioPayloadTypeOf(out.params), 97u);
    std::vector<uint8_t> back;
    for (std::size_t i = 0; i < out.packets.size(); ++i) {
        const media::RtpPacket& rtp = out.packets[i].rtp;
        EXPECT_EQ(rtp.payloadType, 97);
        EXPECT_EQ(rtp.payloadSize % 80, 0u);
        if (i > 0) {
            const media::RtpPacket& before = out.packets[i - 1].rtp;
            EXPECT_EQ(rtp.timestamp - before.timestamp, before.payloadSize / 80 * 320);
        }
        back.insert(back.end(), rtp.payload, rtp.payload + rtp.payloadSize);
    }
    EXPECT_EQ(back, frames);
}

// RTP input (a pulled stream) with MPEG audio or G.722.1: the packets are unpacked by their payload
// type (14, 97) and packed again the same way with the same spacing in time.
TEST(MorvexAudioTest, RtpAudioInputGoesOutAgainUnchanged)
{
    const struct {
        const char* name;
        uint16_t codec;
        uint32_t bitRate;
        uint8_t payloadType;
        std::size_t frame;
        uint32_t step;  // RTP time between frames
        std::size_t headerBytes;
    } cases[] = {{"MPA", AUDIO_MPEG, 0, 14, 192, 2160, 4},
                 {"G7221", AUDIO_G7221, 24000, 97, 60, 320, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        media::RtpPackerConfig config;
        config.payloadType = c.payloadType;
        config.bitRate = c.bitRate;
        auto packer = media::CreateRtpPacker(c.name, config);
        ASSERT_NE(packer, nullptr);
        std::vector<std::vector<uint8_t>> packets;
        for (uint32_t i = 0; i < 20; ++i) {
            media::AccessUnit unit;
            unit.data.assign(c.frame, static_cast<uint8_t>(0x30 + i));
            unit.timestamp = 5000 + i * c.step;
            ASSERT_TRUE(packer->Feed(unit));
            std::vector<uint8_t> packet;
            while (packer->Pull(packet))
                packets.push_back(packet);
        }
        MediaHeader header = PsHeader(c.codec, 0, c.bitRate);
        header.systemFormat = SYSTEM_RTP;
        // An MPEG audio unit ends when the next one starts: the last stays behind.
        const std::size_t expected = 19;
        const AudioOut out = TransformAudio(header, packets, expected * c.frame, c.headerBytes);
        ASSERT_GE(out.packets.size(), expected);
        for (std::size_t i = 0; i < expected; ++i) {
            const media::RtpPacket& rtp = out.packets[i].rtp;
            EXPECT_EQ(rtp.payloadType, c.payloadType);
            ASSERT_EQ(rtp.payloadSize, c.headerBytes + c.frame);
            EXPECT_EQ(rtp.payload[c.headerBytes], 0x30 + i) << "frame " << i;
            EXPECT_EQ(rtp.timestamp - out.packets[0].rtp.timestamp, i * c.step) << "frame " << i;
        }
    }
}
