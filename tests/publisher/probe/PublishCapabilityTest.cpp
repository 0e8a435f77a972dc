// Which media each protocol publishes: the capability tables, the local-file check over the
// probe, and the probe's buffer entries that the network sources rely on.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ProbeTestKit.h"
#include "TestEnv.h"
#include "media/MediaHeader.h"
#include "probe/MediaProbe.h"
#include "probe/PublishCapability.h"
#include "probe/PublishTypes.h"

namespace {

using namespace mediaprobe;
using namespace probetest;

// Checks the verdict on whether a combination of system format, video codec, audio codec and
// publish type can go out. The codes are first passed straight to CheckPublishCompat, as single
// cases and as a sweep over many combinations. DetectLocalFile is then run on files, so that the
// codes come from the probe, and from several threads at once. The last tests call the probe on
// bytes in memory, where bad arguments, unknown data and a stale result each have a set outcome.
struct CompatCase {
    uint16_t system;
    uint16_t video;
    uint16_t audio;
    int type;
    int expected;
};

// GoogleTest finds this overload through the argument's type and uses it to name a failing case;
// without it the struct would be shown as raw bytes. std::hex stays in force for every number
// after it, so the second code of {2, 0x100, 0x7111, 4} reads 100 and the whole prints as (2, 100,
// 7111, 4).
void PrintTo(const CompatCase& c, std::ostream* os)
{
    *os << std::hex << "(" << c.system << ", " << c.video << ", " << c.audio << ", " << c.type
        << ")";
}

// Holds no state, as each case is a single call. The cases register under Cases/PublishCompat, so
// the plain TEST named PublishCompat below forms a suite of its own and the two fixtures do not
// clash.
class PublishCompat : public testing::TestWithParam<CompatCase> {};

TEST_P(PublishCompat, FollowsTheProtocolsTables)
{
    const CompatCase& c = GetParam();
    EXPECT_EQ(CheckPublishCompat(c.system, c.video, c.audio, c.type), c.expected);
}

// Neighbouring cases differ in one code so that the deciding one stands out. Codes 2, 0x100,
// 0x7111 keep their audio over RTSP and RTMP but go out as video only over HLS, while audio 0x7260
// in the same media is refused there with PUBLISH_CHECK_AUDIO.
INSTANTIATE_TEST_SUITE_P(
    Cases, PublishCompat,
    testing::Values(CompatCase{2, 0x100, 0x7111, RVH_PUBLISH_RTSP, PUBLISH_CHECK_WITH_AUDIO},
                    CompatCase{2, 0x100, 0x7111, RVH_PUBLISH_HLS, PUBLISH_CHECK_VIDEO_ONLY},
                    CompatCase{2, 0x100, 0x7111, RVH_PUBLISH_RTMP, PUBLISH_CHECK_WITH_AUDIO},
                    CompatCase{2, 0x100, 0x7221, RVH_PUBLISH_RTMP, PUBLISH_CHECK_VIDEO_ONLY},
                    CompatCase{3, 0x100, 0x2000, RVH_PUBLISH_RTSP, PUBLISH_CHECK_NO_ROW},
                    CompatCase{2, 5, 0x2001, RVH_PUBLISH_RTSP, PUBLISH_CHECK_WITH_AUDIO},
                    CompatCase{2, 5, 0x2001, RVH_PUBLISH_HLS, PUBLISH_CHECK_NO_ROW},
                    CompatCase{2, 0x100, 0x7260, RVH_PUBLISH_HLS, PUBLISH_CHECK_AUDIO},
                    CompatCase{5, 0x100, 0x2001, RVH_PUBLISH_RTSP, PUBLISH_CHECK_SYSTEM},
                    // Without sound nothing is left out.
                    CompatCase{2, 0x100, 0, RVH_PUBLISH_RTSP, PUBLISH_CHECK_WITH_AUDIO},
                    CompatCase{1, 0x100, 0, RVH_PUBLISH_HLS, PUBLISH_CHECK_WITH_AUDIO},
                    CompatCase{3, 0x100, 0, RVH_PUBLISH_RTMP, PUBLISH_CHECK_WITH_AUDIO},
                    CompatCase{1, 0x100, 0x7110, RVH_PUBLISH_RTSP, PUBLISH_CHECK_NO_ROW},
                    CompatCase{2, 0x100, 0x7111, 4, PUBLISH_CHECK_BAD_TYPE},
                    // The system format is checked before the publish type.
                    CompatCase{7, 0x100, 0x7111, 4, PUBLISH_CHECK_SYSTEM},
                    CompatCase{4, 0x100, 0x2001, RVH_PUBLISH_HLS, PUBLISH_CHECK_WITH_AUDIO},
                    CompatCase{3, 0x100, 0x7262, RVH_PUBLISH_RTSP, PUBLISH_CHECK_VIDEO_ONLY},
                    CompatCase{4, 5, 0x7111, RVH_PUBLISH_RTMP, PUBLISH_CHECK_NO_ROW},
                    CompatCase{0, 0x100, 0x7111, RVH_PUBLISH_RTSP, PUBLISH_CHECK_NO_ROW},
                    // A session description with audio alone: an unknown system format is one
                    // of the accepted ones, and no row has no video.
                    CompatCase{0, 0, 0x7110, RVH_PUBLISH_RTSP, PUBLISH_CHECK_NO_ROW},
                    CompatCase{0, 0, 0, RVH_PUBLISH_HLS, PUBLISH_CHECK_NO_ROW},
                    CompatCase{2, 3, 0x7111, RVH_PUBLISH_RTSP, PUBLISH_CHECK_NO_ROW}));

// Every combination of the codes the suite knows, counted per protocol and audio flag.
TEST(PublishCompat, AcceptsExactlyTheTablesRows)
{
    const uint16_t systems[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 11};
    const uint16_t videos[] = {0, 1, 2, 3, 4, 5, 6, 0x100, 0x110, 0x200, 0x201, 0x300};
    // With 10 system, 12 video and 15 audio codes the sweep makes 1800 calls per protocol. Codes
    // that are refused belong in the lists too, since a combination accepted by mistake shows only
    // if it is tried.
    const uint16_t audios[] = {0,      0x1000, 0x2000, 0x2001, 0x3000, 0x4000, 0x7000, 0x7001,
                               0x7110, 0x7111, 0x7221, 0x7231, 0x7260, 0x7262, 0x7290};
    // Both counts are of accepted combinations, and withAudio is a part of rows. For RTSP 41 are
    // accepted and 31 of them lose no audio, which leaves 10 that go out as video only.
    struct Count {
        int type;
        int rows;
        int withAudio;
    };
    for (const Count expected : {Count{RVH_PUBLISH_RTSP, 41, 31}, Count{RVH_PUBLISH_HLS, 19, 8},
                                 Count{RVH_PUBLISH_RTMP, 25, 14}}) {
        int rows = 0;
        int withAudio = 0;
        for (uint16_t system : systems) {
            for (uint16_t video : videos) {
                for (uint16_t audio : audios) {
                    const int result = CheckPublishCompat(system, video, audio, expected.type);
                    // The comparison adds 1 or 0. The refusals, PUBLISH_CHECK_AUDIO among them,
                    // add nothing, and a video-only answer counts here but not in withAudio.
                    rows +=
                        result == PUBLISH_CHECK_WITH_AUDIO || result == PUBLISH_CHECK_VIDEO_ONLY;
                    withAudio += result == PUBLISH_CHECK_WITH_AUDIO;
                    // Media without audio also answers PUBLISH_CHECK_WITH_AUDIO, because nothing
                    // has to be dropped, so AUDIO_NONE must be allowed beside AAC.
                    if (result == PUBLISH_CHECK_WITH_AUDIO && expected.type == RVH_PUBLISH_HLS) {
                        EXPECT_TRUE(audio == AUDIO_AAC || audio == AUDIO_NONE)
                            << "HLS publishes only AAC audio";
                    }
                    // This relies on the numeric order of the results: values up to
                    // PUBLISH_CHECK_VIDEO_ONLY are taken as accepted. A new result placed below it
                    // would be read as an acceptance here.
                    if (video == VIDEO_H265 && result <= PUBLISH_CHECK_VIDEO_ONLY) {
                        EXPECT_EQ(expected.type, RVH_PUBLISH_RTSP) << "only RTSP takes H.265";
                    }
                }
            }
        }
        EXPECT_EQ(rows, expected.rows) << expected.type;
        EXPECT_EQ(withAudio, expected.withAudio) << expected.type;
    }
}

std::string ProbeFixture(const std::string& name)
{
    // Joins the probe subfolder to the name; the .rec recordings are named through
    // testenv::Fixture directly because they lie one level higher.
    return testenv::Fixture("probe/" + name);
}

TEST(DetectLocalFile, ProbesAndChecksTheFile)
{
    EXPECT_EQ(DetectLocalFile(ProbeFixture("h264_aac.ts").c_str(), RVH_PUBLISH_HLS),
              PUBLISH_CHECK_WITH_AUDIO);
    EXPECT_EQ(DetectLocalFile(testenv::Fixture("recording_h264_ext.rec").c_str(), RVH_PUBLISH_RTSP),
              PUBLISH_CHECK_WITH_AUDIO);
    // The recording is recognised, but H.265 has no row for HLS, so the refusal comes from the
    // tables and not from the probe.
    EXPECT_EQ(DetectLocalFile(testenv::Fixture("recording_h265_ext.rec").c_str(), RVH_PUBLISH_HLS),
              PUBLISH_CHECK_NO_ROW);
    // MP4 is recognised, yet no protocol takes it as it stands.
    EXPECT_EQ(DetectLocalFile(ProbeFixture("h264_aac.mp4").c_str(), RVH_PUBLISH_RTSP),
              PUBLISH_CHECK_SYSTEM);
    // A picture is known only with the detail, which this check does not ask for.
    EXPECT_EQ(DetectLocalFile(ProbeFixture("picture.jpg").c_str(), RVH_PUBLISH_RTSP),
              PUBLISH_CHECK_NOT_RECOGNISED);
    // A file that cannot be found gets the same answer as one of unknown content, so a caller
    // cannot tell the two apart by the result.
    EXPECT_EQ(DetectLocalFile(ProbeFixture("missing.ts").c_str(), RVH_PUBLISH_RTSP),
              PUBLISH_CHECK_NOT_RECOGNISED);
    EXPECT_EQ(DetectLocalFile(nullptr, RVH_PUBLISH_RTSP), PUBLISH_CHECK_NOT_RECOGNISED);
}

// Task threads may start several checks at once over the one probe buffer.
TEST(DetectLocalFile, GivesEachOfSeveralThreadsItsOwnAnswer)
{
    struct Job {
        std::string path;
        int expected;
    };
    // The four expected answers all differ, so a thread that picked up the data of another
    // thread's file would report a wrong value instead of passing by chance.
    const std::vector<Job> jobs = {
        {ProbeFixture("h264_aac.ts"), PUBLISH_CHECK_WITH_AUDIO},
        {testenv::Fixture("recording_h265_ext.rec"), PUBLISH_CHECK_NO_ROW},
        {ProbeFixture("mjpeg_ulaw.avi"), PUBLISH_CHECK_SYSTEM},
        {ProbeFixture("tone.mp3"), PUBLISH_CHECK_NOT_RECOGNISED},
    };
    // Atomic because every thread may add to it. The threads only count, and the one expectation
    // runs on the main thread after they have ended.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    threads.reserve(jobs.size());
    for (const Job& job : jobs) {
        // The job is captured by reference, which holds because jobs is never changed and outlives
        // the threads. Twenty rounds per thread make it likely that the checks overlap.
        threads.emplace_back([&job, &wrong] {
            for (int i = 0; i < 20; ++i) {
                if (DetectLocalFile(job.path.c_str(), RVH_PUBLISH_HLS) != job.expected)
                    ++wrong;
            }
        });
    }
    // Each thread must be joined before the counter is read and before the vector goes, as
    // destroying a joinable std::thread ends the process.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(ProbeBuffer, AnswersArgumentErrors)
{
    // The packet is proper input, so each of the next three calls has exactly one bad argument to
    // answer for.
    const Bytes data = RtpPacket(96, 20);
    ProbeResult result{};
    EXPECT_EQ(ProbeBuffer(nullptr, data.size(), &result), PROBE_ERR_ARGUMENT);
    EXPECT_EQ(ProbeBuffer(data.data(), 0, &result), PROBE_ERR_ARGUMENT);
    EXPECT_EQ(ProbeBuffer(data.data(), data.size(), nullptr), PROBE_ERR_ARGUMENT);
    // The detail entry answers a null result with PROBE_NOT_RECOGNISED, where the short entry
    // answers PROBE_ERR_ARGUMENT.
    EXPECT_EQ(ProbeBufferDetail(data.data(), data.size(), nullptr), PROBE_NOT_RECOGNISED);
    const Bytes noise(3000, 0x5A);
    EXPECT_EQ(ProbeBuffer(noise.data(), noise.size(), &result), PROBE_NOT_RECOGNISED);
}

TEST(ProbeBuffer, CompletesTheDetailFromTheShortAnswer)
{
    // Neither stream has descriptors, so the codecs must follow from the stream types alone: 0x1B
    // gives H.264 and 0x91 gives G.711 u-law.
    const Bytes data = TransportStream(0x100, {}, {{0x1B, {}}, {0x91, {}}});
    MediaDetail detail{};
    // A leftover count that the call has to clear; the last expectation wants 0 although the
    // stream has no private entry to overwrite it.
    detail.privateCount = 5;
    ASSERT_EQ(ProbeBufferDetail(data.data(), data.size(), &detail), PROBE_OK);
    EXPECT_EQ(detail.systemFormat, SYSTEM_MPEG2_TS);
    EXPECT_EQ(detail.videoCount, 1u);
    EXPECT_EQ(detail.video[0].codec, VIDEO_H264);
    EXPECT_EQ(detail.audioCount, 1u);
    EXPECT_EQ(detail.audio[0].codec, AUDIO_G711_ULAW);
    EXPECT_EQ(detail.privateCount, 0u);
}

}  // namespace
