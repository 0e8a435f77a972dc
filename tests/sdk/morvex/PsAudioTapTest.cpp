// The program stream tap before the demuxer: which audio it takes out (by the stream map, else by
// the media header), that everything else passes on byte for byte, that input cut anywhere
// gives the same result as input in one piece, and that input ending inside a packet passes on
// none of it.
#include <gtest/gtest.h>

#include "PsAudioTap.h"
#include "media/MediaHeader.h"
#include "testkit/ProgramStreamSources.h"

using morvex::PesAudio;
using morvex::PsAudioTap;

namespace {

struct Split {
    std::vector<uint8_t> demux;
    std::vector<PesAudio> audio;
};

// Runs `bytes` through a new tap in two pieces cut at `cut`.
Split RunTap(uint16_t headerAudio, const std::vector<uint8_t>& bytes, std::size_t cut)
{
    PsAudioTap tap(headerAudio);
    Split out;
    // Each piece in a buffer of its own exact size, so that a read past it is seen.
    const std::vector<uint8_t> first(bytes.begin(), bytes.begin() + static_cast<long>(cut));
    const std::vector<uint8_t> second(bytes.begin() + static_cast<long>(cut), bytes.end());
    tap.Split(first.data(), first.size(), out.demux, out.audio);
    tap.Split(second.data(), second.size(), out.demux, out.audio);
    tap.Finish();
    return out;
}

// Two video and two audio frames of `audioCodec`; the audio bytes name their frame.
std::vector<uint8_t> SmallStream(uint16_t audioCodec, bool withMap)
{
    pstest::Source video{true, VIDEO_H264, {}};
    pstest::Source audio{false, audioCodec, {}};
    for (int i = 0; i < 2; ++i) {
        pstest::Packet picture;
        picture.data = {0, 0, 0, 1, static_cast<uint8_t>(i == 0 ? 0x65 : 0x41), 0x88, 0x21};
        picture.pts = 3600 * i;
        picture.keyFrame = i == 0;
        video.demuxed.packets.push_back(picture);
        pstest::Packet frame;
        frame.data.assign(160, static_cast<uint8_t>(0xA0 + i));
        frame.pts = 3600 * i;
        audio.demuxed.packets.push_back(frame);
    }
    std::vector<uint8_t> ps = pstest::WriteProgramStream({video, audio});
    if (!withMap) {
        // Blank the map out of the stream as a recorder without one would write it.
        for (std::size_t at = 0; at + 6 <= ps.size(); ++at) {
            if (ps[at] == 0 && ps[at + 1] == 0 && ps[at + 2] == 1 && ps[at + 3] == 0xBC) {
                const std::size_t length = 6 + (ps[at + 4] << 8 | ps[at + 5]);
                ps.erase(ps.begin() + static_cast<long>(at),
                         ps.begin() + static_cast<long>(at + length));
            }
        }
    }
    return ps;
}

}  // namespace

TEST(PsAudioTap, TakesOutTheAudioTheStreamMapOrHeaderNames)
{
    const struct {
        const char* what;
        uint16_t streamCodec;  // what the stream carries
        bool withMap;
        uint16_t headerCodec;
        bool taken;
    } cases[] = {
        {"A-law by the map", AUDIO_G711_ALAW, true, AUDIO_NONE, true},
        {"G.722.1 by the map", AUDIO_G7221, true, AUDIO_G711_ULAW, true},
        {"MPEG audio by the map", AUDIO_MPEG, true, AUDIO_G711_ALAW, false},
        {"AAC by the map", AUDIO_AAC, true, AUDIO_AAC, false},
        {"mu-law by the header", AUDIO_G711_ULAW, false, AUDIO_G711_ULAW, true},
        {"no map, no audio named", AUDIO_G711_ALAW, false, AUDIO_NONE, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> ps = SmallStream(c.streamCodec, c.withMap);
        ASSERT_FALSE(ps.empty());
        const Split out = RunTap(c.headerCodec, ps, ps.size());
        if (!c.taken) {
            EXPECT_TRUE(out.audio.empty());
            EXPECT_EQ(out.demux, ps);
            continue;
        }
        ASSERT_EQ(out.audio.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(out.audio[i].codec, c.withMap ? c.streamCodec : c.headerCodec);
            EXPECT_EQ(out.audio[i].pts, static_cast<int64_t>(3600 * i));
            EXPECT_EQ(out.audio[i].data, std::vector<uint8_t>(160, 0xA0 + i));
        }
        // What passes on is the stream without those two PES packets (6 + 3 + 5 + 160 bytes).
        EXPECT_EQ(out.demux.size(), ps.size() - 2 * 174);
    }
}

// Damaged input first (bytes of no packet, a start code of no program stream id), then a stream
// cut at every byte: the same bytes pass on and the same audio comes out as from one piece.
TEST(PsAudioTap, InputCutAnywhereGivesTheSameResult)
{
    std::vector<uint8_t> ps = SmallStream(AUDIO_G711_ALAW, true);
    ps.insert(ps.begin(), {0x5A, 0x00, 0x00, 0x01, 0x05, 0x77, 0x00, 0x01});
    const Split whole = RunTap(AUDIO_NONE, ps, ps.size());
    ASSERT_EQ(whole.audio.size(), 2u);
    EXPECT_EQ(std::vector<uint8_t>(whole.demux.begin(), whole.demux.begin() + 8),
              std::vector<uint8_t>(ps.begin(), ps.begin() + 8));
    for (std::size_t cut = 0; cut <= ps.size(); ++cut) {
        const Split pieces = RunTap(AUDIO_NONE, ps, cut);
        ASSERT_EQ(pieces.demux, whole.demux) << "cut at " << cut;
        ASSERT_EQ(pieces.audio.size(), 2u) << "cut at " << cut;
        for (std::size_t i = 0; i < 2; ++i)
            EXPECT_EQ(pieces.audio[i].data, whole.audio[i].data) << "cut at " << cut;
    }
}

// A host stops its input wherever its last read ended: the demuxer gets whole packets only, never
// the start of one that it would take for a damaged frame.
TEST(PsAudioTap, InputEndingInsideAPacketPassesOnNoneOfIt)
{
    const std::vector<uint8_t> ps = SmallStream(AUDIO_MPEG, true);
    ASSERT_EQ(RunTap(AUDIO_NONE, ps, ps.size()).demux, ps);
    // Where the last packet (not an end code) begins and ends.
    std::size_t lastStart = 0;
    for (std::size_t at = 0; at + 4 <= ps.size(); ++at) {
        if (ps[at] == 0 && ps[at + 1] == 0 && ps[at + 2] == 1 && ps[at + 3] >= 0xBC)
            lastStart = at;
    }
    const std::size_t lastEnd = lastStart + 6 + (ps[lastStart + 4] << 8 | ps[lastStart + 5]);
    ASSERT_LE(lastEnd, ps.size());
    const std::vector<uint8_t> before(ps.begin(), ps.begin() + static_cast<long>(lastStart));
    for (std::size_t end = lastStart + 1; end < lastEnd; ++end) {
        const std::vector<uint8_t> cut(ps.begin(), ps.begin() + static_cast<long>(end));
        for (const std::size_t piece : {cut.size(), lastStart})
            ASSERT_EQ(RunTap(AUDIO_NONE, cut, piece).demux, before) << "ends at " << end;
    }
}
