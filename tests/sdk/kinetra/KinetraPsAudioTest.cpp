// G.711 sound in our program stream: the stream map names it, and the layer decodes it as A-law
// or mu-law where libavformat would take its stream id for MPEG audio.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CallbackRecorder.h"
#include "Kinetra.h"
#include "TestEnv.h"
#include "WaitUntil.h"
#include "media/MediaHeader.h"
#include "media/MediaHeaderReader.h"
#include "media/ps/ProgramStreamWriter.h"
#include "testkit/FfmpegMedia.h"

namespace {

using kinetra_test::ScopedPort;

// A recording (media header + our program stream) of the video and G.711 sound of `source`.
std::string WriteRecording(const std::string& source, uint16_t audioCodec, uint32_t sampleRate)
{
    // The source is read twice, once for its video packets and once for its sound.
    const pstest::Demuxed video = pstest::DemuxFirst(testenv::Fixture(source), true);
    const pstest::Demuxed audio = pstest::DemuxFirst(testenv::Fixture(source), false);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
    // function must return the path.
    EXPECT_FALSE(video.packets.empty());
    EXPECT_FALSE(audio.packets.empty());
    // With a sampleRate of 0 the rate, the bit rate and the field ahead of the 16 are all 0, as in
    // a header that says nothing about the sound. Otherwise G.711's one byte a sample gives eight
    // bits times the rate, so 16000 makes 128000.
    const MediaHeader header(MAGIC_MEDIA_HEADER, MEDIA_HEADER_VERSION, 0, SYSTEM_MPEG2_PS,
                             VIDEO_H264, audioCodec, sampleRate > 0 ? 1 : 0, 16, sampleRate,
                             sampleRate * 8);
    // Sized to the header first, so the program stream is added behind it and starts at exactly
    // MEDIA_HEADER_SIZE, where the stream test splits the recording.
    std::vector<uint8_t> out(MEDIA_HEADER_SIZE);
    media::WriteMediaHeader(header, out.data());
    media::ProgramStreamWriter writer;
    const int videoStream = writer.AddVideoStream(VIDEO_H264);
    const int audioStream = writer.AddAudioStream(audioCodec);
    // Carries on from picture to picture, merging the two lists by time. With sound at 0, 20 and
    // 40 and pictures at 0 and 40, the order is sound 0, picture 0, sound 20, sound 40, picture
    // 40. Sound later than every picture is left out.
    size_t a = 0;
    for (const pstest::Packet& packet : video.packets) {
        // Sound up to the picture's time goes first, as a recorder interleaves it.
        for (; a < audio.packets.size() && audio.packets[a].pts <= packet.pts; ++a) {
            const pstest::Packet& sound = audio.packets[a];
            media::EncodedPacket encoded;
            encoded.data = sound.data.data();
            encoded.size = sound.data.size();
            encoded.pts = sound.pts;
            EXPECT_TRUE(writer.WritePacket(audioStream, encoded, out));
        }
        media::EncodedPacket encoded;
        encoded.data = packet.data.data();
        encoded.size = packet.data.size();
        encoded.pts = packet.pts;
        encoded.dts = packet.dts;
        encoded.keyFrame = packet.keyFrame;
        EXPECT_TRUE(writer.WritePacket(videoStream, encoded, out));
    }
    writer.WriteEnd(out);
    // The rate is part of the name because the same source is recorded with different header
    // rates, which would otherwise share one file.
    const std::string path =
        ::testing::TempDir() + "/g711_" + std::to_string(sampleRate) + "_" + source + ".rec";
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return path;
}

// What the decode callback has delivered so far. The members are atomic because the test polls
// them while the callback may be running on another thread.
struct SoundSeen {
    // Waits for some sound and some pictures.
    bool Wait()
    {
        // Both are required, so sound that decodes while the pictures stall, or the other way
        // round, does not pass.
        return kinetra_test::WaitUntil([this] { return blocks >= 10 && pictures >= 10; });
    }
    static void OnDecode(int32_t, char* buf, int32_t size, KNTR4_FRAME_INFO* info, void* user,
                         int32_t)
    {
        auto* self = static_cast<SoundSeen*>(user);
        // Whatever is not 16-bit sound is counted as a picture.
        if (info->nType != KNTR4_T_AUDIO16) {
            ++self->pictures;
            return;
        }
        // For sound the record's picture fields are used differently: nFrameRate carries the
        // sample rate and nWidth the number of channels.
        self->rate = info->nFrameRate;
        self->channels = info->nWidth;
        const auto* samples = reinterpret_cast<const int16_t*>(buf);
        // The size is in bytes and a sample takes two.
        for (int32_t i = 0; i < size / 2; ++i) {
            // Widened to int before taking the absolute value, since 32768, the magnitude of the
            // lowest sample, does not fit in 16 bits.
            self->peak = std::max(self->peak.load(), std::abs(static_cast<int>(samples[i])));
        }
        // Counted last, so once Wait sees a block, that block's rate, channels and peak are
        // already stored.
        ++self->blocks;
    }
    std::atomic<int> pictures{0};
    std::atomic<int> blocks{0};
    std::atomic<int> rate{0};
    std::atomic<int> channels{0};
    std::atomic<int> peak{0};
};

TEST(KinetraPsAudio, G711OfAProgramStreamIsDecoded)
{
    // A header without a rate must give 8000, while a rate in the header wins: the third row plays
    // the same A-law bytes as the first, but at 16000.
    const struct {
        const char* source;
        uint16_t codec;
        uint32_t headerRate;  // what the media header says; 0 says nothing
        int32_t rate;
    } cases[] = {{"h264_alaw.mkv", AUDIO_G711_ALAW, 0, 8000},
                 {"h264_ulaw.mov", AUDIO_G711_ULAW, 8000, 8000},
                 {"h264_alaw.mkv", AUDIO_G711_ALAW, 16000, 16000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " " << c.headerRate);
        const std::string path = WriteRecording(c.source, c.codec, c.headerRate);
        // Declared before the port and so destroyed after it, because the callback holds a pointer
        // to it.
        SoundSeen seen;
        ScopedPort port;
        ASSERT_EQ(Kntr4_SetDecCallBackExMend(port.get(), &SoundSeen::OnDecode, nullptr, 0, &seen),
                  1);
        ASSERT_NE(Kntr4_OpenFile(port.get(), path.c_str()), 0);
        ASSERT_NE(Kntr4_Play(port.get(), nullptr), 0);
        EXPECT_TRUE(seen.Wait()) << seen.blocks << " sound blocks, " << seen.pictures
                                 << " pictures alongside";
        EXPECT_EQ(seen.rate, c.rate);
        EXPECT_EQ(seen.channels, 1);
        EXPECT_GT(seen.peak, 1000) << "the tone, not silence or noise of a wrong decoder";
    }
}

TEST(KinetraPsAudio, G711OfAStreamTakesItsHeadersRate)
{
    const std::string path = WriteRecording("h264_alaw.mkv", AUDIO_G711_ALAW, 16000);
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    // Ensures there is data behind the header; otherwise the size passed to InputData would be
    // zero or wrap around.
    ASSERT_GT(bytes.size(), MEDIA_HEADER_SIZE);
    SoundSeen seen;
    ScopedPort port;
    ASSERT_EQ(Kntr4_SetDecCallBackExMend(port.get(), &SoundSeen::OnDecode, nullptr, 0, &seen), 1);
    // The mode is chosen before the stream is opened.
    ASSERT_EQ(Kntr4_SetStreamOpenMode(port.get(), KNTR4_STREAM_REALTIME), 1);
    // Opening takes the media header alone, and the program stream follows through InputData from
    // the first byte behind it. The 16000 expected below is the rate written in that header, not
    // the 8000 used when a header gives none.
    ASSERT_NE(Kntr4_OpenStream(port.get(), bytes.data(), MEDIA_HEADER_SIZE, 0), 0);
    // The whole recording goes in with one call before play starts, so the layer must take it all
    // at once.
    ASSERT_NE(Kntr4_InputData(port.get(), bytes.data() + MEDIA_HEADER_SIZE,
                              static_cast<uint32_t>(bytes.size() - MEDIA_HEADER_SIZE)),
              0);
    ASSERT_NE(Kntr4_Play(port.get(), nullptr), 0);
    EXPECT_TRUE(seen.Wait()) << seen.blocks << " sound blocks";
    EXPECT_EQ(seen.rate, 16000);
    EXPECT_GT(seen.peak, 1000);
    Kntr4_CloseStream(port.get());
}

}  // namespace
