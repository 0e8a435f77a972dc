// The transport stream gate before the demuxer: each stream's packets pass on in their order and
// byte for byte, input cut anywhere gives the same result as input in one piece, input that ends
// inside a PES packet of declared length passes on none of that packet but all of the other
// streams, a PES packet that never completes holds back only its own stream, for a while, and one
// cut short by the next PES packet of its stream goes on before that one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "TsPesGate.h"

using morvex::TsPesGate;

namespace {

using Bytes = std::vector<uint8_t>;

// One transport packet of `pid`: when `start`, it begins a PES packet declaring `declared` bytes
// after its first six; `tag` fills the rest of the payload.
Bytes Packet(uint16_t pid, bool start, uint16_t declared, uint8_t tag)
{
    Bytes packet(188, tag);
    packet[0] = 0x47;
    packet[1] = static_cast<uint8_t>((start ? 0x40 : 0x00) | (pid >> 8));
    packet[2] = static_cast<uint8_t>(pid & 0xFF);
    packet[3] = 0x10;  // payload only
    if (start) {
        const Bytes head = {0,
                            0,
                            1,
                            0xE0,
                            static_cast<uint8_t>(declared >> 8),
                            static_cast<uint8_t>(declared & 0xFF)};
        std::copy(head.begin(), head.end(), packet.begin() + 4);
    }
    return packet;
}

Bytes Join(const std::vector<Bytes>& packets)
{
    Bytes out;
    for (const Bytes& packet : packets)
        out.insert(out.end(), packet.begin(), packet.end());
    return out;
}

// Runs `bytes` through a new gate in two pieces cut at `cut`, then ends the input.
Bytes RunGate(const Bytes& bytes, std::size_t cut)
{
    TsPesGate gate;
    Bytes out;
    gate.Pass(bytes.data(), cut, out);
    gate.Pass(bytes.data() + cut, bytes.size() - cut, out);
    gate.Finish();
    return out;
}

// 184 payload bytes a packet: a declared packet of 2 * 184 - 6 bytes fills exactly two.
constexpr uint16_t kTwoPackets = 2 * 184 - 6;

struct GateCase {
    const char* name;
    std::vector<Bytes> input;
    std::vector<Bytes> out;  // what goes on, in order, however the input is cut, and at its end
};

void PrintTo(const GateCase& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<GateCase> GateCases()
{
    const Bytes video1 = Packet(0x100, true, 0, 1);
    const Bytes sound = Packet(0x101, true, kTwoPackets, 2);  // its second packet comes late
    const Bytes video2 = Packet(0x100, false, 0, 3);
    const Bytes video3 = Packet(0x100, true, 0, 4);
    const Bytes rest = Packet(0x101, false, 0, 5);
    std::vector<GateCase> cases = {
        // Video of undeclared length on 0x100 and declared PES packets on 0x101, interleaved:
        // each declared packet goes on once it is whole.
        {"InterleavedStreamsPassEachInOrder",
         {video1, sound, video2, rest, video3, Packet(0x101, true, kTwoPackets, 6),
          Packet(0x101, false, 0, 7)},
         {video1, video2, sound, rest, video3, Packet(0x101, true, kTwoPackets, 6),
          Packet(0x101, false, 0, 7)}},
        // A stop cuts the sound's packet: none of it goes on, all of the video does.
        {"InputEndingInsideADeclaredPacketPassesOnNoneOfIt",
         {video1, sound, video2, video3},
         {video1, video2, video3}},
        {"RestOfADeclaredPacketThatComesLater",
         {video1, sound, video2, video3, rest},
         {video1, video2, video3, sound, rest}},
        // The sound's second packet is lost and its next PES packet begins: what came of the cut
        // one goes on, for the demuxer to judge, before the next, which waits until it is whole.
        {"DeclaredPacketCutShortByTheNextOfItsStream",
         {video1, sound, video2, Packet(0x101, true, kTwoPackets, 6), video3,
          Packet(0x101, false, 0, 7)},
         {video1, video2, sound, video3, Packet(0x101, true, kTwoPackets, 6),
          Packet(0x101, false, 0, 7)}},
    };
    // A sparse stream (metadata on 0x102) loses the second packet of its PES packet and sends
    // its next one only after the pictures of many seconds: the pictures go on as they come, and
    // the metadata's start goes on after kMostHeldPackets of them.
    const Bytes metadata = Packet(0x102, true, kTwoPackets, 8);
    GateCase sparse{"LostPacketOfASparseStreamHoldsOnlyItsOwnPacketsAWhile", {metadata}, {}};
    for (uint64_t i = 0; i < TsPesGate::kMostHeldPackets + 200; ++i) {
        const Bytes video = Packet(0x100, i % 10 == 0, 0, static_cast<uint8_t>(i));
        sparse.input.push_back(video);
        sparse.out.push_back(video);
        if (i + 1 == TsPesGate::kMostHeldPackets)
            sparse.out.push_back(metadata);
    }
    const Bytes nextMetadata = Packet(0x102, true, 100, 9);
    sparse.input.push_back(nextMetadata);
    sparse.out.push_back(nextMetadata);
    cases.push_back(sparse);
    return cases;
}

class TsPesGateCase : public testing::TestWithParam<GateCase> {};

TEST_P(TsPesGateCase, PassesEachStreamInOrderWhereverTheInputIsCut)
{
    const Bytes stream = Join(GetParam().input);
    const Bytes expected = Join(GetParam().out);
    // Every cut of a short input; a few hundred of a long one.
    const std::size_t step = std::max<std::size_t>(1, stream.size() / 300);
    for (std::size_t cut = 0; cut <= stream.size(); cut += step)
        ASSERT_EQ(RunGate(stream, cut), expected) << "cut at " << cut;
}

INSTANTIATE_TEST_SUITE_P(Streams, TsPesGateCase, testing::ValuesIn(GateCases()),
                         [](const testing::TestParamInfo<GateCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(TsPesGate, BytesOutOfStepPassOnAsTheyAre)
{
    // A damaged stream: a stray byte before the packets, and a declared packet left incomplete
    // that the next stray byte lets go.
    const Bytes sound = Packet(0x101, true, kTwoPackets, 2);
    const Bytes video = Packet(0x100, true, 0, 1);
    Bytes stream = {0x00};
    stream.insert(stream.end(), sound.begin(), sound.end());
    stream.insert(stream.end(), video.begin(), video.end());
    stream.push_back(0x11);
    TsPesGate gate;
    Bytes out;
    gate.Pass(stream.data(), stream.size(), out);
    Bytes expected = {0x00};
    expected.insert(expected.end(), video.begin(), video.end());
    expected.insert(expected.end(), sound.begin(), sound.end());
    expected.push_back(0x11);
    EXPECT_EQ(out, expected);
}

}  // namespace
