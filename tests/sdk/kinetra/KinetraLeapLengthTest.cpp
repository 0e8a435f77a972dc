// The length of a recording whose clock leaps, as the layer tells it from the moment the file is
// opened, before its index is read (a player shows it at once): for every recording of the leap
// family (TS and PS, with and without B pictures, AAC, MP2 or no sound, steady and four leap
// patterns), 6 s and 150 pictures right after the opening and once the index is read; and for a
// hundred of them joined end to end, more than the opening reads, within a few percent of the
// media's 600 s before the index and exactly once it is read, never the container's span; and
// for a recording whose clock leaps only beyond the bytes the opening reads.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>

#include "CallbackRecorder.h"
#include "Kinetra.h"
#include "TestEnv.h"
#include "WaitUntil.h"
#include "play/StepGate.h"
#include "port/PortTable.h"

namespace {

using kinetra_test::ScopedPort;

constexpr uint32_t kSeconds = 6;
constexpr uint32_t kPictures = 150;
constexpr int kJoined = 100;

struct Row {
    const char* container;  // "ts", "ps"
    const char* pattern;
};

std::string NameOf(const Row& row)
{
    return std::string(row.container) + "_" + row.pattern;
}

void PrintTo(const Row& row, std::ostream* out)
{
    *out << NameOf(row);
}

std::string SourceOf(const Row& row, const char* kind)
{
    return testenv::Fixture(std::string("leap/") + row.pattern + "_" + kind + "." + row.container);
}

// Holds the reading of every index of the files opened while it lives, until let go.
class IndexLatch {
public:
    IndexLatch() : m_gate(std::make_shared<kinetra::StepGate>())
    {
        m_gate->Hold(true);
        kinetra::PortTable::Instance().SetIndexGate(m_gate);
    }
    ~IndexLatch()
    {
        kinetra::PortTable::Instance().SetIndexGate(nullptr);
        Release();
    }
    IndexLatch(const IndexLatch&) = delete;
    IndexLatch& operator=(const IndexLatch&) = delete;

    void Release() { m_gate->Hold(false); }
    // Index workers waiting at the latch.
    int Waiting() const { return m_gate->Waiting(); }

private:
    std::shared_ptr<kinetra::StepGate> m_gate;
};

struct Length {
    uint32_t seconds = 0;
    uint32_t pictures = 0;
};

// What the port tells right after `path` opens, and once its index is read.
struct Told {
    bool opened = false;
    Length opening;
    Length indexed;
};

Told LengthsOf(const std::string& path)
{
    Told told;
    ScopedPort port;
    IndexLatch latch;
    if (port.get() < 0 || Kntr4_SetStreamOpenMode(port.get(), KNTR4_STREAM_FILE) != 1 ||
        Kntr4_OpenFile(port.get(), path.c_str()) == 0) {
        return told;
    }
    told.opened = true;
    // The index worker waits before it reads: what the port says now is the opening's.
    const bool held = kinetra_test::WaitUntil([&] { return latch.Waiting() == 1; });
    told.opening = {Kntr4_GetFileTime(port.get()), Kntr4_GetFileTotalFrames(port.get())};
    EXPECT_TRUE(held) << path << ": the index was not held";
    std::atomic<bool> indexed{false};
    Kntr4_SetFileRefCallBack(
        port.get(), [](int32_t, void* user) { static_cast<std::atomic<bool>*>(user)->store(true); },
        &indexed);
    latch.Release();
    kinetra_test::WaitUntil([&] { return indexed.load(); }, std::chrono::seconds(120));
    told.indexed = {Kntr4_GetFileTime(port.get()), Kntr4_GetFileTotalFrames(port.get())};
    Kntr4_CloseFile(port.get());
    return told;
}

class LeapLength : public testing::TestWithParam<Row> {};

TEST_P(LeapLength, IsTheMediasFromTheOpeningOn)
{
    for (const char* kind : {"b_aac", "b_mp2", "b_none", "nob_aac", "nob_mp2", "nob_none"}) {
        const std::string path = SourceOf(GetParam(), kind);
        const Told told = LengthsOf(path);
        ASSERT_TRUE(told.opened) << path;
        EXPECT_EQ(told.opening.seconds, kSeconds) << path << " right after opening";
        EXPECT_EQ(told.opening.pictures, kPictures) << path << " right after opening";
        EXPECT_EQ(told.indexed.seconds, kSeconds) << path << " once indexed";
        EXPECT_EQ(told.indexed.pictures, kPictures) << path << " once indexed";
    }
}

TEST_P(LeapLength, OfJoinedRecordingsLargerThanTheOpeningReadsIsTheMedias)
{
    const std::string source = SourceOf(GetParam(), "b_mp2");
    const auto joined = std::filesystem::temp_directory_path() /
                        ("leap_joined_" + NameOf(GetParam()) + "_" + std::to_string(::getpid()) +
                         "." + GetParam().container);
    {
        std::ifstream in(source, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty()) << source;
        std::ofstream out(joined, std::ios::binary);
        for (int i = 0; i < kJoined; ++i)
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const Told told = LengthsOf(joined.string());
    std::filesystem::remove(joined);
    ASSERT_TRUE(told.opened);
    // Before the index, the pace of the pictures the opening read, over the file's bytes.
    const double seconds = kJoined * kSeconds;
    const double pictures = kJoined * kPictures;
    EXPECT_NEAR(told.opening.seconds, seconds, seconds * 0.05) << "right after opening";
    EXPECT_NEAR(told.opening.pictures, pictures, pictures * 0.05) << "right after opening";
    EXPECT_EQ(told.indexed.seconds, kJoined * kSeconds) << "once indexed";
    EXPECT_EQ(told.indexed.pictures, kJoined * kPictures) << "once indexed";
}

// A recording whose clock leaps only after the bytes the opening reads: 30 s of steady pictures at
// 2 Mbit/s, more than the opening reads, then a recording of the family whose clock leaps an hour
// every second. The container's span is hours; before its index the layer tells the length its
// bytes give at the pace of the pictures read, never hours, and once the index is read the media's.
TEST(LeapLengthBeyondTheOpening, IsNeverTheContainersHours)
{
    const auto dir = std::filesystem::temp_directory_path();
    const std::string steady = (dir / ("leap_late_" + std::to_string(::getpid()) + ".ts")).string();
    const std::string encode =
        "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "
        "'testsrc2=size=320x240:rate=25:duration=30,noise=alls=30:allf=t' -c:v libx264 "
        "-preset veryfast -pix_fmt yuv420p -g 25 -bf 2 -b:v 2M -minrate 2M -maxrate 2M "
        "-bufsize 2M -f mpegts '" +
        steady + "'";
    ASSERT_EQ(std::system(encode.c_str()), 0) << encode;
    {
        std::ifstream in(SourceOf(Row{"ts", "ahead_1h_every_second"}, "b_none"), std::ios::binary);
        std::ofstream(steady, std::ios::binary | std::ios::app) << in.rdbuf();
    }
    ASSERT_GT(std::filesystem::file_size(steady), 6u * 1024 * 1024);
    const Told told = LengthsOf(steady);
    std::filesystem::remove(steady);
    ASSERT_TRUE(told.opened);
    constexpr uint32_t kLength = 30 + kSeconds;
    constexpr uint32_t kAll = 30 * 25 + kPictures;
    // The later recording's bytes are fewer a second than the first's, so the pace of the first
    // tells it short.
    std::printf("FIGURES opening %u s %u pictures, indexed %u s %u pictures\n",
                told.opening.seconds, told.opening.pictures, told.indexed.seconds,
                told.indexed.pictures);
    EXPECT_NEAR(told.opening.seconds, kLength, kLength * 0.25) << "right after opening";
    EXPECT_NEAR(told.opening.pictures, kAll, kAll * 0.25) << "right after opening";
    EXPECT_EQ(told.indexed.seconds, kLength) << "once indexed";
    EXPECT_EQ(told.indexed.pictures, kAll) << "once indexed";
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, LeapLength,
    testing::Values(Row{"ts", "steady"}, Row{"ts", "ahead_10s_every_picture"},
                    Row{"ts", "back_5s_every_other_picture"}, Row{"ts", "wrap_every_other_second"},
                    Row{"ts", "ahead_1h_every_second"}, Row{"ps", "steady"},
                    Row{"ps", "ahead_10s_every_picture"}, Row{"ps", "back_5s_every_other_picture"},
                    Row{"ps", "wrap_every_other_second"}, Row{"ps", "ahead_1h_every_second"}),
    [](const testing::TestParamInfo<Row>& info) { return NameOf(info.param); });

}  // namespace
