// Recordings whose clocks leap (ahead, back and forth, across the wrap, by hours) leave the
// transform on the time line of their media: every picture, each a picture's length after the one
// before, the sound beside them, so that a publisher paced by these times keeps the media's pace
// and players decode every picture. A recording's pictures come at their rate with or without
// sound: those of a file without sound whose clock leaps by seconds go on a picture apart too.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "MorvexTestKit.h"
#include "TestEnv.h"

using namespace morvextest;

namespace {

constexpr int kPictures = 150;  // 6 s at 25 a second
constexpr uint32_t kPictureMs = 40;
constexpr uint32_t kMediaMs = (kPictures - 1) * kPictureMs;
constexpr std::size_t kChunk = 16 * 1024;
constexpr int kPacketSize = 1440;

struct Row {
    std::string pattern;
    std::string container;
    std::string pictures;  // "b" with B pictures, "nob" without
    std::string sound;     // "aac", "mp2" or "none"

    std::string File() const
    {
        return testenv::Fixture("leap/" + pattern + "_" + pictures + "_" + sound + "." + container);
    }
    // The recording of the same kinds whose clock does not leap.
    Row Steady() const { return {"steady", container, pictures, sound}; }
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.File();
}

std::vector<Row> Rows()
{
    std::vector<Row> rows;
    for (const char* pattern : {"steady", "ahead_10s_every_picture", "back_5s_every_other_picture",
                                "wrap_every_other_second", "ahead_1h_every_second"})
        for (const char* container : {"ts", "ps"})
            for (const char* pictures : {"b", "nob"})
                for (const char* sound : {"aac", "mp2", "none"}) {
                    rows.push_back({pattern, container, pictures, sound});
                }
    for (const char* pattern : {"ahead_5s_every_picture", "ahead_3s_every_second"})
        for (const char* container : {"ts", "ps"})
            for (const char* pictures : {"b", "nob"})
                rows.push_back({pattern, container, pictures, "none"});
    return rows;
}

MediaHeader HeaderOf(const Row& row)
{
    const uint16_t audio = row.sound == "aac" ? AUDIO_AAC : row.sound == "mp2" ? AUDIO_MPEG : 0;
    return MediaHeader(MAGIC_MEDIA_HEADER, MEDIA_HEADER_VERSION, 0,
                       row.container == "ts" ? SYSTEM_MPEG2_TS : SYSTEM_MPEG2_PS, VIDEO_H264, audio,
                       audio != 0 ? 1 : 0, 0, audio != 0 ? 48000 : 0, 0);
}

// The times (ms) of the first packet of each picture and each sound frame that come out.
struct Times {
    std::vector<uint32_t> pictures;
    std::vector<uint32_t> sound;
};

Times Transformed(const Row& row)
{
    Times times;
    const std::vector<uint8_t> bytes = ReadFile(row.File());
    if (bytes.empty()) {
        ADD_FAILURE() << "no " << row.File();
        return times;
    }
    Collector collector;
    const MediaHeader header = HeaderOf(row);
    MorvexCreateParam param{&header, MEDIA_HEADER_SIZE, MORVEX_TARGET_RTP, kPacketSize, 0, {}};
    void* handle = nullptr;
    if (MORVEX_Create(&handle, &param) != MORVEX_OK) {
        ADD_FAILURE() << "no transform";
        return times;
    }
    EXPECT_EQ(MORVEX_OK,
              MORVEX_RegisterDetailDataCallBack(handle, &Collector::OnPacket, &collector));
    EXPECT_EQ(MORVEX_OK, MORVEX_Start(handle, 0, 0));
    for (std::size_t at = 0; at < bytes.size(); at += kChunk)
        EXPECT_EQ(MORVEX_OK,
                  MORVEX_InputData(handle, 0, bytes.data() + at,
                                   static_cast<int>(std::min(kChunk, bytes.size() - at))));
    EXPECT_EQ(MORVEX_OK, MORVEX_Stop(handle));
    EXPECT_EQ(MORVEX_OK, MORVEX_Release(handle));
    for (const Delivered& packet : collector.Packets()) {
        if (packet.frameStart != 1)
            continue;
        if (packet.packetType == MORVEX_PACKET_VIDEO)
            times.pictures.push_back(packet.timeStamp);
        else if (packet.packetType == MORVEX_PACKET_AUDIO)
            times.sound.push_back(packet.timeStamp);
    }
    return times;
}

// The largest step between two successive times, and whether any goes back.
uint32_t LongestStep(const std::vector<uint32_t>& times, bool* back)
{
    uint32_t longest = 0;
    *back = false;
    for (std::size_t i = 1; i < times.size(); ++i) {
        *back = *back || times[i] < times[i - 1];
        if (times[i] >= times[i - 1])
            longest = std::max(longest, times[i] - times[i - 1]);
    }
    return longest;
}

class MorvexLeapTable : public ::testing::TestWithParam<Row> {};

TEST_P(MorvexLeapTable, PicturesAndSoundGoOutOnTheTimeLineOfTheirMedia)
{
    const Row& row = GetParam();
    const Times times = Transformed(row);
    // Every picture, decodable: none held back for a key picture after a leap. The last may
    // stay behind in the transform.
    ASSERT_GE(times.pictures.size(), static_cast<std::size_t>(kPictures - 2));
    bool back = false;
    const uint32_t longest = LongestStep(times.pictures, &back);
    EXPECT_FALSE(back);
    EXPECT_LE(longest, 3 * kPictureMs);
    const uint32_t span = times.pictures.back() - times.pictures.front();
    EXPECT_NEAR(span, kMediaMs, 3 * kPictureMs);
    if (row.sound == "none")
        return;
    ASSERT_FALSE(times.sound.empty());
    EXPECT_LE(LongestStep(times.sound, &back), 3 * kPictureMs);
    EXPECT_FALSE(back);
    // The sound beside its pictures, at both ends.
    EXPECT_NEAR(times.sound.front(), times.pictures.front(), 200);
    EXPECT_NEAR(times.sound.back(), times.pictures.back(), 200);
    // Every sound frame kept, in step with the pictures as in the recording whose clock does not
    // leap: as many, the first as far from the first picture, none further from the one before.
    const Times steady = Transformed(row.Steady());
    ASSERT_FALSE(steady.sound.empty());
    EXPECT_EQ(times.sound.size(), steady.sound.size());
    const auto firstSound = [](const Times& t) {
        return static_cast<int64_t>(t.sound.front()) - static_cast<int64_t>(t.pictures.front());
    };
    EXPECT_NEAR(firstSound(times), firstSound(steady), 2);
    EXPECT_LE(LongestStep(times.sound, &back), LongestStep(steady.sound, &back) + 2);
}

INSTANTIATE_TEST_SUITE_P(Family, MorvexLeapTable, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return info.param.pattern + "_" + info.param.container + "_" +
                                    info.param.pictures + "_" + info.param.sound;
                         });

}  // namespace
