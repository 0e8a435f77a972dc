// What a device session keeps while its conversion opens, over program stream blocks as the device
// layer sends them: past the bound the oldest whole groups go, so the kept blocks begin with the
// header blocks, then a key picture with its stream map, and never hold more than the bound.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "EarlyBlockBuffer.h"
#include "media/MediaHeader.h"
#include "media/ps/ProgramStreamMap.h"
#include "media/ps/ProgramStreamWriter.h"

namespace {

constexpr std::size_t kKeyPicture = 3000;
constexpr std::size_t kPicture = 1000;
constexpr std::size_t kSound = 200;

// A device's stream as the device layer cuts it into blocks: 'h' a sound block sent before the
// first key picture, 'K' a key picture (the stream map in front), 'd' another picture. Each
// block's payload starts with its index, so kept blocks can be told apart.
std::vector<std::vector<uint8_t>> DeviceBlocks(const std::string& kinds)
{
    media::ProgramStreamWriter writer;
    const int video = writer.AddVideoStream(VIDEO_H264);
    const int sound = writer.AddAudioStream(AUDIO_G711_ALAW);
    std::vector<uint8_t> payload(kSound, 0x55);
    media::EncodedPacket first{payload.data(), payload.size(), 0, -1, false};
    std::vector<uint8_t> opening;  // the writer maps the stream at its start
    writer.WritePacket(sound, first, opening);

    std::vector<std::vector<uint8_t>> blocks;
    int64_t pts = 3600;
    for (const char kind : kinds) {
        payload.assign(kind == 'K' ? kKeyPicture : kind == 'd' ? kPicture : kSound, 0x55);
        payload[0] = static_cast<uint8_t>(blocks.size());
        media::EncodedPacket packet{payload.data(), payload.size(), pts += 3600, -1, kind == 'K'};
        std::vector<uint8_t> block;
        writer.WritePacket(kind == 'h' ? sound : video, packet, block);
        blocks.push_back(std::move(block));
    }
    return blocks;
}

bool HoldsMap(const std::vector<uint8_t>& block)
{
    media::ProgramStreamMap map;
    return media::FindProgramStreamMap(block.data(), block.size(), map);
}

struct KeepCase {
    const char* name;
    std::size_t bound;
    const char* blocks;
    std::vector<std::size_t> kept;  // indices of the blocks kept at the end
};

void PrintTo(const KeepCase& c, std::ostream* os)
{
    *os << c.name;
}

class EarlyBlockBufferTest : public testing::TestWithParam<KeepCase> {};

TEST_P(EarlyBlockBufferTest, KeepsTheNewestWholeGroupsWithinTheBound)
{
    const KeepCase& c = GetParam();
    const std::vector<std::vector<uint8_t>> blocks = DeviceBlocks(c.blocks);
    EarlyBlockBuffer buffer(c.bound);
    for (const std::vector<uint8_t>& block : blocks) {
        buffer.Keep(block.data(), block.size());
        std::size_t held = 0;
        for (const EarlyBlockBuffer::Block& kept : buffer.Blocks()) {
            held += kept.bytes.size();
        }
        ASSERT_EQ(buffer.Bytes(), held);
        ASSERT_LE(held, c.bound);
    }
    std::vector<std::size_t> kept;
    for (const EarlyBlockBuffer::Block& block : buffer.Blocks()) {
        EXPECT_EQ(block.startsGroup, HoldsMap(block.bytes));
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            if (blocks[i] == block.bytes) {
                kept.push_back(i);
            }
        }
    }
    EXPECT_EQ(kept, c.kept);
    // Past the header blocks, what is kept begins at a key picture with its map.
    std::size_t first = 0;
    while (first < kept.size() && c.blocks[kept[first]] == 'h') {
        ++first;
    }
    if (first < kept.size()) {
        EXPECT_EQ(c.blocks[kept[first]], 'K');
        EXPECT_TRUE(HoldsMap(blocks[kept[first]]));
    }
}

INSTANTIATE_TEST_SUITE_P(
    DeviceStreams, EarlyBlockBufferTest,
    testing::Values(KeepCase{"WithinTheBound", 100000, "hKddKd", {0, 1, 2, 3, 4, 5}},
                    // Two groups and a key picture do not fit: the oldest group goes whole.
                    KeepCase{"PastTheBoundTheOldestGroupGoes", 12000, "KddKddKd", {3, 4, 5, 6, 7}},
                    KeepCase{"TheHeaderBlocksStay", 12000, "hhKddKddKd", {0, 1, 5, 6, 7, 8, 9}},
                    // The group under way outgrows the bound alone: it goes, and what follows it up
                    // to the next key picture.
                    KeepCase{"AGroupOutgrowingTheBoundGoesWhole", 5000, "KdddKd", {4, 5}}),
    [](const testing::TestParamInfo<KeepCase>& info) { return std::string(info.param.name); });

}  // namespace
