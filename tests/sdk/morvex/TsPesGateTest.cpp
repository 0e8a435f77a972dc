// The transport stream gate before the demuxer: packets pass on in their order and byte for byte,
// input cut anywhere gives the same result as input in one piece, and input that ends inside a
// PES packet of declared length passes on none of that packet, but all of the other streams.
#include <gtest/gtest.h>

#include <cstdint>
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
    gate.Finish(out);
    return out;
}

// 184 payload bytes a packet: a declared packet of 2 * 184 - 6 bytes fills exactly two.
constexpr uint16_t kTwoPackets = 2 * 184 - 6;

TEST(TsPesGate, WholeStreamPassesInOrderWhereverItIsCut)
{
    // Video of undeclared length on 0x100 and declared PES packets on 0x101, interleaved.
    const Bytes stream =
        Join({Packet(0x100, true, 0, 1), Packet(0x101, true, kTwoPackets, 2),
              Packet(0x100, false, 0, 3), Packet(0x101, false, 0, 4), Packet(0x100, true, 0, 5),
              Packet(0x101, true, kTwoPackets, 6), Packet(0x101, false, 0, 7)});
    for (std::size_t cut = 0; cut <= stream.size(); ++cut)
        ASSERT_EQ(RunGate(stream, cut), stream) << "cut at " << cut;
}

TEST(TsPesGate, InputEndingInsideADeclaredPacketPassesOnNoneOfIt)
{
    const Bytes video1 = Packet(0x100, true, 0, 1);
    const Bytes sound = Packet(0x101, true, kTwoPackets, 2);  // its second packet never comes
    const Bytes video2 = Packet(0x100, false, 0, 3);
    const Bytes video3 = Packet(0x100, true, 0, 4);
    const Bytes stream = Join({video1, sound, video2, video3});
    for (std::size_t cut = 0; cut <= stream.size(); ++cut)
        ASSERT_EQ(RunGate(stream, cut), Join({video1, video2, video3})) << "cut at " << cut;

    // Held until the rest of the packet comes, then passed on in the stream's order.
    TsPesGate gate;
    Bytes out;
    gate.Pass(stream.data(), stream.size(), out);
    EXPECT_EQ(out, video1);
    const Bytes rest = Packet(0x101, false, 0, 5);
    gate.Pass(rest.data(), rest.size(), out);
    EXPECT_EQ(out, Join({video1, sound, video2, video3, rest}));
}

TEST(TsPesGate, BytesOutOfStepPassOnAsTheyAre)
{
    // A damaged stream: a stray byte before the packets, and a declared packet left incomplete.
    Bytes stream = {0x00};
    const Bytes packets = Join({Packet(0x101, true, kTwoPackets, 2), Packet(0x100, true, 0, 1)});
    stream.insert(stream.end(), packets.begin(), packets.end());
    stream.push_back(0x11);
    TsPesGate gate;
    Bytes out;
    gate.Pass(stream.data(), stream.size(), out);
    EXPECT_EQ(out, stream);
}

}  // namespace
