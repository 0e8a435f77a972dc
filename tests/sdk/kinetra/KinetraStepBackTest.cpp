// Steps back through a long group, reached inside the layer: the first step decodes the group
// from its key picture, keeping the second before its target, the steps after it take the
// pictures that decode kept, in order, and the one that passes them decodes the group again
// keeping what the budget holds; a budget smaller than the group costs a decode each time the
// steps have passed what it held; a seek keeps only the picture it lands on. Ports share one
// budget: a grid of them that all stepped back holds what it allows, each still serves its next
// step from memory, and forward play lets the kept pictures go; the library's budget, set through
// its instance, bounds what the ports keep. A stop or close of a port gives up the step back it is
// decoding.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

#include "BurnedNumber.h"
#include "CallbackRecorder.h"
#include "Kinetra.h"
#include "PlayThrough.h"
#include "StepLatch.h"
#include "WaitUntil.h"
#include "play/IndexBuilder.h"
#include "play/StepBackBudget.h"
#include "port/PortTable.h"

namespace {

using kinetra::DecoderShare;
using kinetra::FrameIndex;
using kinetra::PicturePtr;
using kinetra::PictureSource;
using kinetra::StepBackBudget;

constexpr uint32_t kKey = 250;          // the second group's key picture
constexpr uint32_t kStop = kKey + 180;  // where forward play stops
// What a kept picture holds: the fixture's 160x120 planes, packed.
constexpr size_t kPictureBytes = 160 * 120 * 3 / 2;

// The file's index, built as the port builds it.
std::shared_ptr<const FrameIndex> IndexOf(const std::string& path)
{
    std::shared_ptr<kinetra::ByteSource> bytes = kinetra::FileByteSource::Open(path, 0);
    uint32_t error = 0;
    std::unique_ptr<kinetra::Demuxer> demuxer =
        bytes ? kinetra::Demuxer::Open(bytes, "", false, error) : nullptr;
    if (!demuxer) {
        return nullptr;
    }
    std::mutex mutex;
    std::condition_variable built;
    bool done = false;
    kinetra::IndexBuilder builder(path, 0, "", demuxer->ProbedVideo(), [&] {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        built.notify_all();
    });
    builder.Start();
    std::unique_lock<std::mutex> lock(mutex);
    built.wait_for(lock, std::chrono::seconds(60), [&] { return done; });
    return builder.Index();
}

// A port's picture source on the fixture with long groups, keeping its pictures within `budget`.
class SteppedSource {
public:
    SteppedSource(const std::string& path, std::shared_ptr<const FrameIndex> index,
                  DecoderShare& share, StepBackBudget& budget)
        : m_index(std::move(index))
    {
        uint32_t error = 0;
        m_source = std::make_unique<PictureSource>(
            kinetra::Demuxer::Open(kinetra::FileByteSource::Open(path, 0), "", false, error),
            [this] { return m_index; }, false, [](const kinetra::AudioBlock&) {}, [] {},
            std::make_shared<kinetra::PortSettings>(), kinetra::RecordingExtensions::Events{},
            budget, share);
    }

    // Plays forward into the second group up to kStop, as the port plays, so that only the
    // newest pictures are kept.
    void PlayToStop()
    {
        ASSERT_TRUE(m_source->Open());
        m_shown = m_source->SeekToNumber(kStop - 5);
        m_source->SetExact(false);
        for (int i = 0; i < 5 && m_shown; ++i) {
            m_shown = m_source->Next(m_shown->number);
        }
        ASSERT_TRUE(m_shown);
        ASSERT_EQ(m_shown->number, kStop);
        m_source->SetExact(true);
    }

    // One step back, checked for the very picture it shows.
    void StepBack()
    {
        const uint32_t expected = m_shown->number - 1;
        m_shown = m_source->Previous(m_shown->number);
        ASSERT_TRUE(m_shown);
        ASSERT_EQ(m_shown->number, expected);
        const uint8_t* luma = m_shown->planes.Data(0);
        const int stride = m_shown->planes.Stride(0);
        ASSERT_EQ(kinetra_test::ReadBurnedBars(m_shown->width, m_shown->height,
                                               [&](int x, int y) { return luma[y * stride + x]; }),
                  static_cast<int>(expected % 256));
    }

    void PlayForward()
    {
        m_source->SetExact(false);
        m_shown = m_source->Next(m_shown->number);
        ASSERT_TRUE(m_shown);
    }

    PictureSource& Source() { return *m_source; }
    uint32_t Shown() const { return m_shown->number; }

private:
    std::shared_ptr<const FrameIndex> m_index;
    std::unique_ptr<PictureSource> m_source;
    PicturePtr m_shown;
};

class KinetraStepBackBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_index = IndexOf(m_path);
        ASSERT_TRUE(m_index);
    }

    const std::string m_path = testenv::Fixture("numbered_gop10s.mp4");
    std::shared_ptr<const FrameIndex> m_index;
    DecoderShare m_share{2};
};

struct StepBackCase {
    const char* name;
    size_t keptPictures;  // the budget, in pictures of the fixture
    uint64_t decodes;     // group decodes for the whole pass back to the key picture
};

void PrintTo(const StepBackCase& c, std::ostream* out)
{
    *out << c.name;
}

class KinetraStepBack : public KinetraStepBackBase,
                        public ::testing::WithParamInterface<StepBackCase> {};

TEST_P(KinetraStepBack, DecodesTheGroupOncePerPassAndKeepsWithinItsBudget)
{
    const StepBackCase& c = GetParam();
    StepBackBudget budget(c.keptPictures * kPictureBytes);
    SteppedSource port(m_path, m_index, m_share, budget);
    ASSERT_NO_FATAL_FAILURE(port.PlayToStop());
    const uint64_t before = port.Source().GroupDecodes();
    while (port.Shown() > kKey) {
        ASSERT_NO_FATAL_FAILURE(port.StepBack());
        ASSERT_LE(budget.HeldBytes(), budget.Bytes());
    }
    EXPECT_EQ(port.Source().GroupDecodes() - before, c.decodes);
}

// 180 steps back from 180 pictures past the key picture: the first decode keeps the 25 pictures
// before its target, then a budget that holds the group takes one more decode for the pass; one
// that holds 50 pictures takes one for every 50 steps after the first 26.
INSTANTIATE_TEST_SUITE_P(Budgets, KinetraStepBack,
                         ::testing::Values(StepBackCase{"the_group_fits", 200, 2},
                                           StepBackCase{"fifty_pictures_fit", 50, 5}));

using KinetraSeek = KinetraStepBackBase;

// A seek into the middle of a group keeps the picture it lands on and none of those it decoded on
// the way: keeping each would copy it, and the seek would cost far more than decoding the group.
// A step back from there decodes the group once and copies only the 25 pictures before its target
// with it, however far into the group it is and however much the budget holds; the steps that
// pass them decode the group again, keeping all the budget holds for the steps after them.
TEST_F(KinetraSeek, KeepsOnlyThePictureItLandsOnAndTheFirstStepBackASecondBeforeIt)
{
    constexpr uint32_t kWindow = 25;
    StepBackBudget budget(300 * kPictureBytes);
    SteppedSource port(m_path, m_index, m_share, budget);
    ASSERT_NO_FATAL_FAILURE(port.PlayToStop());
    const PicturePtr landed = port.Source().SeekToNumber(kKey + 150);
    ASSERT_TRUE(landed);
    EXPECT_EQ(landed->number, kKey + 150);
    EXPECT_EQ(port.Source().Kept().HeldBytes(), kPictureBytes);
    uint64_t decodes = port.Source().GroupDecodes();
    uint64_t copies = port.Source().Kept().Copies();
    const PicturePtr back = port.Source().Previous(landed->number);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->number, kKey + 149);
    EXPECT_EQ(port.Source().GroupDecodes() - decodes, 1U);
    EXPECT_EQ(port.Source().Kept().Copies() - copies, kWindow + 1);
    EXPECT_EQ(port.Source().Kept().HeldBytes(), (kWindow + 1) * kPictureBytes);

    // The steps through what the first one kept decode nothing.
    decodes = port.Source().GroupDecodes();
    PicturePtr shown = back;
    for (uint32_t i = 0; i < kWindow; ++i) {
        shown = port.Source().Previous(shown->number);
        ASSERT_TRUE(shown);
    }
    EXPECT_EQ(shown->number, kKey + 149 - kWindow);
    EXPECT_EQ(port.Source().GroupDecodes() - decodes, 0U);

    // The next one goes on through the group and keeps it all, back to its key picture.
    copies = port.Source().Kept().Copies();
    shown = port.Source().Previous(shown->number);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->number, kKey + 148 - kWindow);
    EXPECT_EQ(port.Source().GroupDecodes() - decodes, 1U);
    EXPECT_EQ(port.Source().Kept().Copies() - copies, 149 - kWindow);
}

using KinetraStepBackShared = KinetraStepBackBase;

// Sixteen ports, each share of the budget far smaller than the group, step back one after the
// other: together they hold no more than the budget, each keeps its share for the steps after the
// one that decoded its group, which are served from memory, and forward play from there lets
// the pictures behind it go.
TEST_F(KinetraStepBackShared, SixteenPortsStepWithinOneBudgetAndEachStepsOnFromMemory)
{
    constexpr int kPorts = 16;
    constexpr size_t kShare = 20;  // pictures
    constexpr int kStepsFromMemory = kShare / 2;
    StepBackBudget budget(kPorts * kShare * kPictureBytes);
    std::array<std::unique_ptr<SteppedSource>, kPorts> ports;
    for (auto& port : ports) {
        port = std::make_unique<SteppedSource>(m_path, m_index, m_share, budget);
        ASSERT_NO_FATAL_FAILURE(port->PlayToStop());
    }
    for (auto& port : ports) {
        // The picture before the shown one is kept from forward play; the one before that is
        // decoded with its group.
        const uint64_t before = port->Source().GroupDecodes();
        ASSERT_NO_FATAL_FAILURE(port->StepBack());
        ASSERT_NO_FATAL_FAILURE(port->StepBack());
        EXPECT_EQ(port->Source().GroupDecodes() - before, 1U);
        ASSERT_LE(budget.HeldBytes(), budget.Bytes());
    }
    for (auto& port : ports) {
        const uint64_t before = port->Source().GroupDecodes();
        for (int i = 0; i < kStepsFromMemory; ++i) {
            ASSERT_NO_FATAL_FAILURE(port->StepBack());
        }
        EXPECT_EQ(port->Source().GroupDecodes() - before, 0U) << "a step decoded again";
    }
    // The group decode went up to this picture; forward play takes the kept pictures up to it.
    constexpr uint32_t kDecodedTo = kStop - 2;
    for (auto& port : ports) {
        const uint32_t left = port->Shown();  // stays kept while on screen, as in forward play
        ASSERT_NO_FATAL_FAILURE(port->PlayForward());
        EXPECT_LE(port->Source().Kept().HeldBytes(), (kDecodedTo - left + 1) * kPictureBytes)
            << "forward play kept pictures behind the shown one";
    }
}

// Opens the fixture with long groups on `port` and pauses it at kStop or a little past it, after
// playing there from inside the group.
void PauseInTheLongGroup(kinetra_test::CallbackRecorder& recorder, int32_t port)
{
    recorder.Attach(port);
    const std::string path = testenv::Fixture("numbered_gop10s.mp4");
    ASSERT_NE(Kntr4_OpenFile(port, path.c_str()), 0);
    ASSERT_TRUE(recorder.WaitFor([&] { return recorder.fileRefs > 0; }));
    ASSERT_NE(Kntr4_Play(port, nullptr), 0);
    ASSERT_NE(Kntr4_SetCurrentFrameNum(port, kKey + 170), 0);
    ASSERT_TRUE(recorder.WaitFor([&] { return Kntr4_GetCurrentFrameNum(port) >= kStop; }));
    ASSERT_NE(Kntr4_Pause(port, 1), 0);
}

// The budget set through the library's instance, smaller than the group, bounds what a port keeps
// while it steps back through the group, and every step still shows its picture.
TEST(KinetraStepBackLibraryBudget, BoundsWhatAPortKeeps)
{
    constexpr size_t kKept = 50;  // pictures
    kinetra::PortTable& library = kinetra::PortTable::Instance();
    struct DefaultAgain {
        ~DefaultAgain()
        {
            kinetra::PortTable::Instance().SetStepBackBytes(StepBackBudget::kDefaultBytes);
        }
    } restore;
    library.SetStepBackBytes(kKept * kPictureBytes);
    kinetra_test::CallbackRecorder recorder;
    kinetra_test::ScopedPort port;
    ASSERT_GE(port.get(), 0);
    ASSERT_NO_FATAL_FAILURE(PauseInTheLongGroup(recorder, port.get()));
    const uint32_t from = Kntr4_GetCurrentFrameNum(port.get());
    for (uint32_t step = 1; step <= 2 * kKept; ++step) {
        ASSERT_NE(Kntr4_OneByOneBack(port.get()), 0) << "step " << step;
        ASSERT_EQ(Kntr4_GetCurrentFrameNum(port.get()), from - step);
        ASSERT_LE(library.StepBack().HeldBytes(), kKept * kPictureBytes) << "step " << step;
    }
    // What the steps kept is the library's to bound: the port's pictures are counted there.
    EXPECT_GE(library.StepBack().HeldBytes(), kKept / 2 * kPictureBytes);
}

struct GiveUpCase {
    const char* name;
    int (*end)(int32_t port);
};

void PrintTo(const GiveUpCase& c, std::ostream* out)
{
    *out << c.name;
}

class KinetraStepBackGivenUp : public ::testing::TestWithParam<GiveUpCase> {};

// A port paused 180 pictures into the long group after playing there, its step back held in the
// decode of the group: a stop or close of the port returns while the decode is held, the step
// comes back once its play thread has left the decode, not on the bound a caller waits for a
// step, and its picture is never shown.
TEST_P(KinetraStepBackGivenUp, AStopOrCloseReturnsWhileTheStepDecodes)
{
    kinetra_test::StepLatch held;
    kinetra_test::CallbackRecorder recorder;
    kinetra_test::ScopedPort port;
    ASSERT_GE(port.get(), 0);
    ASSERT_NO_FATAL_FAILURE(PauseInTheLongGroup(recorder, port.get()));

    held.Hold(true);
    // Each step returns the gate's waiters at its return; a step served from what forward play
    // kept never reaches the gate, and the next one decodes the group.
    std::future<int> step;
    for (int tries = 0; tries < 3 && held.Waiting() == 0; ++tries) {
        step = std::async(std::launch::async, [&] {
            Kntr4_OneByOneBack(port.get());
            return held.Waiting();
        });
        ASSERT_TRUE(kinetra_test::WaitUntil(
            [&] {
                return held.Waiting() == 1 ||
                       step.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
            },
            std::chrono::seconds(60)));
    }
    ASSERT_EQ(held.Waiting(), 1) << "no step decoded the group";
    const int shown = recorder.pictures;
    ASSERT_NE(GetParam().end(port.get()), 0);
    EXPECT_EQ(held.Waiting(), 0);
    EXPECT_EQ(recorder.pictures, shown) << "the given-up step still showed its picture";
    ASSERT_EQ(step.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(step.get(), 0) << "the step came back while its decode still waited";
}

INSTANTIATE_TEST_SUITE_P(Ends, KinetraStepBackGivenUp,
                         ::testing::Values(GiveUpCase{"stop", &Kntr4_Stop},
                                           GiveUpCase{"close", &Kntr4_CloseFile}));

}  // namespace
