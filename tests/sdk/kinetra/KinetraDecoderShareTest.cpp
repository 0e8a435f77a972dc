// The decoders' share of the cores, reached inside the layer: a picture source whose share
// changes by half or double opens its decoder again at the next key picture a new decoder can
// start from, and only there, and gives the very pictures, stamps and order it gives without.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "PlayThrough.h"

namespace {

using kinetra::DecoderShare;
using kinetra_test::NoSeek;
using kinetra_test::PlayThrough;
using kinetra_test::Shown;

struct ShareCase {
    const char* file;
    int cores;
    int othersAtOpen;                    // decoders open beside the source's own
    int othersFrom3;                     // from picture 3 on, in the middle of the first group
    int othersFrom31;                    // from picture 31 on, in the middle of the second
    std::vector<uint32_t> newDecoderAt;  // the pictures a new decoder starts with
};

void PrintTo(const ShareCase& c, std::ostream* out)
{
    *out << c.file << " on " << c.cores << " cores, " << c.othersAtOpen << " then " << c.othersFrom3
         << " then " << c.othersFrom31 << " others";
}

class KinetraDecoderShare : public ::testing::TestWithParam<ShareCase> {};

TEST_P(KinetraDecoderShare, NewDecoderOnlyAtACleanKeyPictureAndTheSamePictures)
{
    const ShareCase& c = GetParam();
    DecoderShare alone(c.cores);
    std::vector<DecoderShare::Seat> fixed;
    for (int i = 0; i < c.othersAtOpen; ++i) {
        fixed.push_back(alone.Take());
    }
    const std::vector<Shown> steady = PlayThrough(c.file, alone, NoSeek);

    DecoderShare changing(c.cores);
    std::vector<DecoderShare::Seat> others;
    const auto openOthers = [&](int count) {
        others.clear();
        for (int i = 0; i < count; ++i) {
            others.push_back(changing.Take());
        }
    };
    openOthers(c.othersAtOpen);
    const std::vector<Shown> changed =
        PlayThrough(c.file, changing, [&](uint32_t number) -> std::optional<uint32_t> {
            if (number == 2) {
                openOthers(c.othersFrom3);
            } else if (number == 30) {
                openOthers(c.othersFrom31);
            }
            return std::nullopt;
        });

    ASSERT_EQ(steady.size(), 75u) << "the clip's three seconds at 25 pictures a second";
    EXPECT_EQ(changed, steady) << "no picture lost, doubled, moved or altered";
    std::vector<uint32_t> newDecoderAt;
    for (size_t i = 1; i < changed.size(); ++i) {
        EXPECT_EQ(steady[i].threads, steady[0].threads) << "a steady share keeps its decoder";
        if (changed[i].threads != changed[i - 1].threads) {
            newDecoderAt.push_back(changed[i].number);
            EXPECT_TRUE(changed[i].key) << "picture " << changed[i].number;
        }
    }
    EXPECT_EQ(newDecoderAt, c.newDecoderAt);
}

// The numbered clips hold a key picture every 25 pictures. Eight cores: a decoder alone takes
// libavcodec's nine threads, one of eight takes one. Twelve: one of two takes six, one of three
// four, too close to open again.
INSTANTIATE_TEST_SUITE_P(
    Clips, KinetraDecoderShare,
    ::testing::Values(ShareCase{"numbered_h264.mp4", 8, 0, 7, 0, {25, 50}},
                      ShareCase{"numbered_h264.ts", 8, 0, 7, 0, {25, 50}},
                      ShareCase{"numbered_h265_idr.mp4", 8, 0, 7, 0, {25, 50}},
                      // Its key pictures are CRAs whose leading pictures refer to the group
                      // before: a new decoder there would lose them.
                      ShareCase{"numbered_h265.mp4", 8, 0, 7, 0, {}},
                      ShareCase{"numbered_h264.mp4", 12, 1, 2, 1, {}}));

// Eight cores and seven decoders opened beside: the key picture 25 waits for a new decoder while
// the old one, with nine frame threads, still gives pictures 12 to 24. A seek back from there
// abandons that key picture; the new decoder starts at the key picture the seek decodes from.
TEST(KinetraDecoderShareSeek, ASeekWhileTheOldDecoderDrainsGivesThePicturesFromItsTarget)
{
    DecoderShare alone(8);
    const std::vector<Shown> steady = PlayThrough("numbered_h264.mp4", alone, NoSeek);
    ASSERT_EQ(steady.size(), 75u);

    DecoderShare changing(8);
    std::vector<DecoderShare::Seat> others;
    bool sought = false;
    const std::vector<Shown> changed =
        PlayThrough("numbered_h264.mp4", changing, [&](uint32_t number) -> std::optional<uint32_t> {
            if (number == 2) {
                for (int i = 0; i < 7; ++i) {
                    others.push_back(changing.Take());
                }
            } else if (number == 20 && !sought) {
                sought = true;
                return 5;
            }
            return std::nullopt;
        });

    // Pictures 0 to 20, then 5 to the end again.
    std::vector<Shown> expected(steady.begin(), steady.begin() + 21);
    expected.insert(expected.end(), steady.begin() + 5, steady.end());
    EXPECT_EQ(changed, expected);
    ASSERT_EQ(changed.size(), expected.size());
    for (size_t i = 1; i < changed.size(); ++i) {
        const bool newDecoder = changed[i].threads != changed[i - 1].threads;
        EXPECT_EQ(newDecoder, i == 21) << "picture " << changed[i].number << " at " << i;
    }
}

}  // namespace
