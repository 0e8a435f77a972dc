// Seeks before the file index is built, reached inside the layer: a picture number or time must
// land on that very picture in every container, also where the demuxer's own seek by time lands
// past the key picture before the target (program and transport streams, long groups).
#include <gtest/gtest.h>

#include <algorithm>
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

struct SeekCase {
    const char* file;
    uint32_t from;  // the picture shown when the seek comes
    uint32_t target;
};

void PrintTo(const SeekCase& c, std::ostream* out)
{
    *out << c.file << " from picture " << c.from << " to " << c.target;
}

class KinetraUnindexedSeek : public ::testing::TestWithParam<SeekCase> {};

TEST_P(KinetraUnindexedSeek, LandsOnTheNamedPictureAndPlaysOnFromIt)
{
    const SeekCase& c = GetParam();
    DecoderShare share(2);
    const std::vector<Shown> steady = PlayThrough(c.file, share, NoSeek);
    ASSERT_GT(steady.size(), std::max(c.from, c.target));

    bool sought = false;
    const std::vector<Shown> jumped =
        PlayThrough(c.file, share, [&](uint32_t number) -> std::optional<uint32_t> {
            if (sought || number != c.from) {
                return std::nullopt;
            }
            sought = true;
            return c.target;
        });

    std::vector<Shown> expected(steady.begin(), steady.begin() + c.from + 1);
    expected.insert(expected.end(), steady.begin() + c.target, steady.end());
    ASSERT_GT(jumped.size(), c.from + 1);
    EXPECT_EQ(jumped[c.from + 1], steady[c.target]);
    EXPECT_EQ(jumped, expected);
}

// Key pictures every 25 pictures in the short clips, every 10 and 20 s in the long groups. The
// program streams stamp neither their key pictures nor every other picture.
INSTANTIATE_TEST_SUITE_P(
    Containers, KinetraUnindexedSeek,
    ::testing::Values(SeekCase{"h264.ts", 0, 60}, SeekCase{"numbered_h264.ts", 0, 40},
                      SeekCase{"numbered_h264.ts", 70, 40}, SeekCase{"numbered_h264.mp4", 0, 40},
                      SeekCase{"numbered_h264.ps", 0, 40}, SeekCase{"numbered_h264.ps", 70, 40},
                      SeekCase{"publish_gop10s.ps", 450, 400},
                      SeekCase{"publish_gop20s.ps", 0, 900}));

}  // namespace
