// Where HLS segments end, over 25 s of pictures at 25 a second with a key picture every second
// and a 2 s target, whatever the stamps and the arrival do: segments last as long as the media
// they hold, none longer than the target (so the target duration of a live playlist never has to
// change) or of no time, and together they last as long as the media.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

#include "proto/SegmentCutter.h"

namespace pelliton {
namespace {

constexpr int64_t kTargetMs = 2000;
constexpr uint32_t kPictures = 625;  // 25 s
constexpr uint32_t kPictureMs = 40;

struct Picture {
    uint32_t stamp;
    int64_t arrivalMs;
    bool key;
    bool sameInstant;  // a second picture of the instant before: no media of its own
};

struct CutterRow {
    const char* name;
    // The stamp of the n-th picture of the media, arriving at its time.
    uint32_t (*stamp)(uint32_t n);
    // Each picture comes twice, the second at once with the same stamp.
    bool twice;
    // A whole second of pictures arrives at once.
    bool bursts;
};

void PrintTo(const CutterRow& row, std::ostream* out)
{
    *out << row.name;
}

std::vector<Picture> Pictures(const CutterRow& row)
{
    std::vector<Picture> pictures;
    for (uint32_t n = 0; n < kPictures; ++n) {
        const int64_t arrival = row.bursts ? n / 25 * 1000 : n * int64_t{kPictureMs};
        pictures.push_back({row.stamp(n), arrival, n % 25 == 0, false});
        if (row.twice)
            pictures.push_back({row.stamp(n), arrival, false, true});
    }
    return pictures;
}

class SegmentCutterTable : public ::testing::TestWithParam<CutterRow> {};

TEST_P(SegmentCutterTable, SegmentsFollowTheMedia)
{
    const std::vector<Picture> pictures = Pictures(GetParam());
    SegmentCutter cutter;
    cutter.Open(pictures.front().stamp, pictures.front().arrivalMs);
    std::vector<uint32_t> segments;
    int64_t mediaMs = kPictureMs;  // the first picture's
    int64_t cutMediaMs = 0;        // the media of the segments closed so far
    for (std::size_t i = 1; i < pictures.size(); ++i) {
        const Picture& picture = pictures[i];
        const auto cut = cutter.Picture(picture.stamp, picture.key, picture.arrivalMs, kTargetMs);
        if (cut) {
            segments.push_back(cut->durationMs);
            cutMediaMs = mediaMs;
        }
        if (!picture.sameInstant)
            mediaMs += kPictureMs;
    }
    ASSERT_GE(segments.size(), 11u);
    int64_t total = 0;
    for (const uint32_t duration : segments) {
        EXPECT_GE(duration, 1000u - kPictureMs);
        // Rounded as a playlist does, never above the target it announced.
        EXPECT_LE(std::lround(duration / 1000.0), kTargetMs / 1000) << duration;
        total += duration;
    }
    EXPECT_NEAR(total, cutMediaMs, 2 * kPictureMs);
}

INSTANTIATE_TEST_SUITE_P(
    Stamps, SegmentCutterTable,
    ::testing::Values(
        CutterRow{"steady", [](uint32_t n) { return 10000 + n * kPictureMs; }, false, false},
        CutterRow{"ahead_10s_every_picture", [](uint32_t n) { return n * 10040; }, false, false},
        CutterRow{"back_5s_every_other_picture",
                  [](uint32_t n) { return 10000 + n * kPictureMs - n % 2 * 5000; }, false, false},
        // 2^32 ticks of 90 kHz, the half wrap of a 33-bit clock, in every other second.
        CutterRow{"wrap_every_other_second",
                  [](uint32_t n) { return n * kPictureMs + n / 25 % 2 * 47721858u; }, false, false},
        CutterRow{"ahead_1h_every_second",
                  [](uint32_t n) { return n * kPictureMs + n / 25 * 3600000; }, false, false},
        CutterRow{"frozen_after_1s", [](uint32_t n) { return std::min(n, 25u) * kPictureMs; },
                  false, false},
        CutterRow{"crawling_40_times_slow", [](uint32_t n) { return n; }, false, false},
        CutterRow{"two_pictures_an_instant", [](uint32_t n) { return n * kPictureMs; }, true,
                  false},
        CutterRow{"a_second_at_once", [](uint32_t n) { return n * kPictureMs; }, false, true}),
    [](const ::testing::TestParamInfo<CutterRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pelliton
