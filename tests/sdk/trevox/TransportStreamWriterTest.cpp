// The converter's transport stream writer gives raw AAC frames the ADTS header that players read
// them by: HE-AAC as its LC core (ADTS's profile has no SBR or PS; they are implicit), and the
// channels each frame holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "media/aac/AacConfig.h"
#include "mux/TransportStreamWriter.h"

namespace {

constexpr uint16_t kAudioPid = 0x0101;

// The payload of the first packet of `pid` that starts a PES packet, after the PES header.
std::vector<uint8_t> FirstPesPayload(const std::vector<uint8_t>& ts, uint16_t pid)
{
    for (std::size_t at = 0; at + 188 <= ts.size(); at += 188) {
        const uint8_t* packet = ts.data() + at;
        if ((packet[1] & 0x40) == 0 || (((packet[1] & 0x1F) << 8) | packet[2]) != pid)
            continue;
        std::size_t start = 4;
        if ((packet[3] & 0x20) != 0)
            start += 1 + std::size_t{packet[4]};
        const uint8_t* pes = packet + start;
        const std::size_t body = 9 + std::size_t{pes[8]};
        return {pes + body, packet + 188};
    }
    return {};
}

TEST(TransportStreamWriter, RawAacGetsTheAdtsHeaderOfItsCoreAndItsChannels)
{
    const struct {
        const char* name;
        std::vector<uint8_t> config;
        uint8_t firstByte;  // the frame's first element id in its top three bits
        unsigned objectType;
        unsigned channels;
    } cases[] = {
        {"LC stereo", {0x12, 0x10}, 0x20, 2, 2},
        {"HE-AAC, 22.05 kHz core", {0x2B, 0x8A, 0x08, 0x00}, 0x00, 2, 1},
        {"HE-AAC v2", {0xEB, 0x8A, 0x08, 0x00}, 0x00, 2, 1},
        {"mono frames announced as stereo", {0x12, 0x10}, 0x00, 2, 1},
    };
    for (const auto& c : cases) {
        trevox::TransportStreamWriter writer(0x1B, 0x0F, c.config);
        std::vector<uint8_t> frame(120, 0x5A);
        frame[0] = c.firstByte;
        std::vector<uint8_t> ts;
        writer.WriteFrame(false, frame.data(), frame.size(), 0, -1, true, ts);
        const std::vector<uint8_t> payload = FirstPesPayload(ts, kAudioPid);
        media::AdtsHeader header;
        ASSERT_TRUE(media::ReadAdtsHeader(payload.data(), payload.size(), header)) << c.name;
        EXPECT_EQ(c.objectType, header.objectType) << c.name;
        EXPECT_EQ(c.channels, header.channels) << c.name;
        EXPECT_EQ((c.config[0] & 0x07) << 1 | c.config[1] >> 7, header.rateIndex) << c.name;
    }
}

}  // namespace
