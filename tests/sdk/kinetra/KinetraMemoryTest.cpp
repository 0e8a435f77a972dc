// Memory of played media, with the heap the programs keep: four 720p ports that played give their
// memory back to the system when their media close, when they stop and when they play to their
// end, so that the process's resident size comes back near what it was before they opened. In
// 1080p recordings with long groups, what seeks and steps back keep stays within the process's
// budget however many ports step, and goes once forward play resumes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "CallbackRecorder.h"
#include "HeapPolicy.h"
#include "Kinetra.h"
#include "ResidentMemory.h"
#include "StampedClip.h"
#include "TestEnv.h"
#include "WaitUntil.h"
#include "port/PortTable.h"

namespace {

using kinetra_test::CallbackRecorder;
using kinetra_test::ScopedPort;
using kinetra_test::WaitUntil;
using testenv::ResidentBytes;

// The library's budget for the pictures kept for steps back.
const kinetra::StepBackBudget& StepBackPictures()
{
    return kinetra::PortTable::Instance().StepBack();
}

constexpr int kPorts = 4;
constexpr int64_t kMiB = 1024 * 1024;
// Four 720p decoders with their pictures hold far more than this while they play...
constexpr int64_t kPlayingAtLeast = 40 * kMiB;
// ...and give back all but this once they are done.
constexpr int64_t kKeptAtMost = 24 * kMiB;

// The resident size shows what the programs' heap gives back only where that heap is the
// allocator: under a sanitizer, its own allocator holds freed memory by rules of its own. The
// ports still play and end there, for the sanitizer's checks.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kProgramsOwnHeap = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kProgramsOwnHeap = false;
#else
constexpr bool kProgramsOwnHeap = true;
#endif
#else
constexpr bool kProgramsOwnHeap = true;
#endif

// The programs set their heap policy in main, before any thread starts; so does this test.
const bool kHeapPolicySet = [] {
    pendula::SetProgramHeapPolicy();
    return true;
}();

// Two seconds of 720p H.264 with reference and B pictures, as cameras send, so that a decoder
// holds pictures of its own whatever frame threads it takes; made once per run.
const std::string& Clip720p()
{
    static const std::string path = [] {
        const std::string out =
            ::testing::TempDir() + "kinetra_memory_" + std::to_string(getpid()) + ".mp4";
        kinetra_test::RunProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                  "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=2",
                                  "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                  "-x264-params", "keyint=25:ref=4:bframes=3", out});
        return out;
    }();
    return path;
}

enum class Ending { Close, Stop, End };

struct EndingCase {
    const char* name;
    Ending ending;
};

void PrintTo(const EndingCase& c, std::ostream* out)
{
    *out << c.name;
}

class KinetraMemory : public ::testing::TestWithParam<EndingCase> {
protected:
    // Plays the clip on every port until each has shown pictures, then ends the play as the case
    // says; the resident size while they played in `playing`.
    void PlayAndEnd(int ports, int64_t& playing)
    {
        // Declared first, destroyed last: on every path, a port is freed before its recorder.
        std::array<CallbackRecorder, kPorts> recorders;
        std::array<ScopedPort, kPorts> opened;
        for (int i = 0; i < ports; ++i) {
            ASSERT_GE(opened[i].get(), 0);
            recorders[i].Attach(opened[i].get());
            ASSERT_NE(Kntr4_OpenFile(opened[i].get(), Clip720p().c_str()), 0);
            ASSERT_NE(Kntr4_Play(opened[i].get(), nullptr), 0);
        }
        for (int i = 0; i < ports; ++i) {
            ASSERT_TRUE(recorders[i].WaitFor([&] { return recorders[i].pictures > 3; }));
        }
        playing = ResidentBytes();
        for (int i = 0; i < ports; ++i) {
            ASSERT_NO_FATAL_FAILURE(End(opened[i].get(), recorders[i]));
        }
        if (!kProgramsOwnHeap)
            return;
        // The ports stay open as the case left them while the resident size is read.
        ASSERT_TRUE(WaitUntil([&] { return ResidentBytes() <= m_base + kKeptAtMost; },
                              std::chrono::seconds(20)))
            << "base " << m_base / kMiB << " MiB, playing " << playing / kMiB << " MiB, now "
            << ResidentBytes() / kMiB << " MiB";
    }

    void End(int32_t port, CallbackRecorder& recorder)
    {
        switch (GetParam().ending) {
            case Ending::Close:
                ASSERT_NE(Kntr4_CloseFile(port), 0);
                break;
            case Ending::Stop:
                ASSERT_NE(Kntr4_Stop(port), 0);
                break;
            case Ending::End:
                for (int i = 0; i < 4; ++i) {
                    ASSERT_NE(Kntr4_Fast(port), 0);
                }
                ASSERT_TRUE(recorder.WaitFor([&] { return recorder.fileEnds > 0; }));
                break;
        }
    }

    int64_t m_base = 0;
};

TEST_P(KinetraMemory, PlayedPortsGiveTheirMemoryBack)
{
    ASSERT_TRUE(kHeapPolicySet);
    // What a first play loads for good (decoder tables, the sound device) belongs to the base.
    int64_t playing = 0;
    static bool played = false;
    if (!played) {
        m_base = INT64_MAX / 2;
        ASSERT_NO_FATAL_FAILURE(PlayAndEnd(1, playing));
        played = true;
    }
    m_base = ResidentBytes();
    ASSERT_NO_FATAL_FAILURE(PlayAndEnd(kPorts, playing));
    if (!kProgramsOwnHeap)
        GTEST_SKIP() << "the ports played and ended; their memory is not measured: a sanitizer's "
                        "allocator holds it, not the programs' heap";
    EXPECT_GE(playing, m_base + kPlayingAtLeast) << "the ports hardly used memory: nothing to see";
}

INSTANTIATE_TEST_SUITE_P(Endings, KinetraMemory,
                         ::testing::Values(EndingCase{"close", Ending::Close},
                                           EndingCase{"stop", Ending::Stop},
                                           EndingCase{"end", Ending::End}),
                         [](const ::testing::TestParamInfo<EndingCase>& info) {
                             return std::string(info.param.name);
                         });

// Resident size once the heap has handed back what is free: memory still held is what counts.
int64_t HeldResidentBytes()
{
    pendula::ReturnFreeHeap();
    return ResidentBytes();
}

// Ports playing the 1080p recording whose one group lasts 20 s.
class KinetraLongGroupMemory : public ::testing::Test {
protected:
    static constexpr int kMostPorts = 16;

    // Opens the recording on `ports` ports, waits for their indexes and plays them. Only the
    // index is watched: pictures handed to callbacks would cost copies of their own.
    void OpenAndPlay(int ports)
    {
        ASSERT_TRUE(kHeapPolicySet);
        m_ports = ports;
        for (int i = 0; i < ports; ++i) {
            ASSERT_GE(m_opened[i].get(), 0);
            ASSERT_NE(Kntr4_SetFileRefCallBack(m_opened[i].get(), &OnIndexed, &m_indexed[i]), 0);
            ASSERT_NE(Kntr4_OpenFile(m_opened[i].get(), m_path.c_str()), 0);
        }
        for (int i = 0; i < ports; ++i) {
            ASSERT_TRUE(WaitUntil([&] { return m_indexed[i].load(); }, std::chrono::seconds(60)));
            ASSERT_NE(Kntr4_Play(m_opened[i].get(), nullptr), 0);
        }
    }

    // Waits until every port has played past picture `number`.
    void WaitPast(uint32_t number)
    {
        for (int i = 0; i < m_ports; ++i) {
            ASSERT_TRUE(WaitUntil([&] { return Kntr4_GetCurrentFrameNum(Port(i)) > number; },
                                  std::chrono::seconds(120)))
                << "port " << i << " at " << Kntr4_GetCurrentFrameNum(Port(i));
        }
    }

    int32_t Port(int i) const { return m_opened[i].get(); }

    static void OnIndexed(int32_t, void* user)
    {
        static_cast<std::atomic<bool>*>(user)->store(true);
    }

    const std::string m_path = testenv::Fixture("pattern1080_gop20s.mp4");
    int m_ports = 0;
    // Declared first, destroyed last: a port is freed before its callback's flag.
    std::array<std::atomic<bool>, kMostPorts> m_indexed{};
    std::array<ScopedPort, kMostPorts> m_opened;
};

// Three ports that played seek deep into the group and play on: the seek decodes the group up to
// its target, and once forward play goes on, neither the pictures kept on the way nor the frames
// the decoders allocated for them stay.
TEST_F(KinetraLongGroupMemory, OneSeekIntoALongGroupThenForwardPlayInThreePortsKeepsLittle)
{
    constexpr int kSeekingPorts = 3;
    constexpr uint32_t kTarget = 80;  // 3.2 s into the group, 2.8 s before the end
    constexpr int64_t kRisesAtMost = 150 * kMiB;
    ASSERT_NO_FATAL_FAILURE(OpenAndPlay(kSeekingPorts));
    ASSERT_NO_FATAL_FAILURE(WaitPast(3));
    // Paused while they seek, so that none plays past the target on its own meanwhile.
    for (int i = 0; i < kSeekingPorts; ++i) {
        ASSERT_NE(Kntr4_Pause(Port(i), 1), 0);
    }
    const int64_t playing = HeldResidentBytes();
    // A caller waits for a seek's decode within a bound of the layer's; on a loaded machine the
    // decode may outlast it and go on, so the test waits for the target to be shown.
    for (int i = 0; i < kSeekingPorts; ++i) {
        Kntr4_SetCurrentFrameNum(Port(i), kTarget);
    }
    for (int i = 0; i < kSeekingPorts; ++i) {
        ASSERT_TRUE(WaitUntil([&] { return Kntr4_GetCurrentFrameNum(Port(i)) == kTarget; },
                              std::chrono::seconds(120)));
        ASSERT_NE(Kntr4_Pause(Port(i), 0), 0);
    }
    ASSERT_NO_FATAL_FAILURE(WaitPast(kTarget + 10));
    // Forward play keeps the shown picture and the next: decoder frames, whose padding is far
    // below a second picture's size.
    const size_t picture = size_t{1920} * 1080 * 3 / 2;
    EXPECT_LE(StepBackPictures().HeldBytes(), kSeekingPorts * 2 * picture * 2);
    const int64_t after = HeldResidentBytes();
    EXPECT_LE(after, playing + kRisesAtMost)
        << "playing " << playing / kMiB << " MiB, after the seek " << after / kMiB << " MiB";
}

// Sixteen ports pause well inside the group and step back twice each, as a user presses Left in
// every window, two windows at a time: the first step decodes the group, what the steps keep
// stays within the process's budget, and the process within 1.5 GB.
TEST_F(KinetraLongGroupMemory, StepsBackInSixteenPortsStayWithinTheProcessBudget)
{
    constexpr uint32_t kPause = 16;
    constexpr int kUsers = 2;
    constexpr int64_t kProcessAtMost = 1536 * kMiB;
    ASSERT_NO_FATAL_FAILURE(OpenAndPlay(kMostPorts));
    // Each port pauses as soon as it passed the picture, so that each step decodes about as much.
    std::array<uint32_t, kMostPorts> paused{};
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (int i = 0; i < kMostPorts; ++i) {
                if (paused[i] == 0 && Kntr4_GetCurrentFrameNum(Port(i)) > kPause &&
                    Kntr4_Pause(Port(i), 1) != 0) {
                    paused[i] = Kntr4_GetCurrentFrameNum(Port(i));
                }
            }
            return std::find(paused.begin(), paused.end(), 0U) == paused.end();
        },
        std::chrono::seconds(120)));
    // A caller waits for a step's decode within a bound of the layer's; on a loaded machine the
    // decode may outlast it and go on, with the next step queued behind it, so the test waits for
    // the picture the two steps lead to.
    std::vector<std::thread> users;
    for (int u = 0; u < kUsers; ++u) {
        users.emplace_back([&, u] {
            for (int i = u; i < kMostPorts; i += kUsers) {
                Kntr4_OneByOneBack(Port(i));
                Kntr4_OneByOneBack(Port(i));
            }
        });
    }
    for (std::thread& user : users) {
        user.join();
    }
    for (int i = 0; i < kMostPorts; ++i) {
        EXPECT_TRUE(WaitUntil([&] { return Kntr4_GetCurrentFrameNum(Port(i)) == paused[i] - 2; },
                              std::chrono::seconds(120)))
            << "port " << i << " at " << Kntr4_GetCurrentFrameNum(Port(i)) << " paused at "
            << paused[i];
    }
    EXPECT_LE(StepBackPictures().HeldBytes(), StepBackPictures().Bytes());
    // Under a sanitizer the resident size holds its shadow and its allocator's rules too (some
    // gigabytes under the race detector): the process's own share is measured without one.
    if (!kProgramsOwnHeap)
        return;
    const int64_t process = HeldResidentBytes();
    EXPECT_LE(process, kProcessAtMost) << "the process holds " << process / kMiB << " MiB";
}

}  // namespace
