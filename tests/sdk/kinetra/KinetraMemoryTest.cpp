// Memory of played media, with the heap the programs keep: four 720p ports that played give their
// memory back to the system when their media close, when they stop and when they play to their
// end, so that the process's resident size comes back near what it was before they opened.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdint>
#include <string>

#include "CallbackRecorder.h"
#include "HeapPolicy.h"
#include "Kinetra.h"
#include "ResidentMemory.h"
#include "StampedClip.h"
#include "WaitUntil.h"

namespace {

using kinetra_test::CallbackRecorder;
using kinetra_test::ScopedPort;
using kinetra_test::WaitUntil;
using testenv::ResidentBytes;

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

}  // namespace
