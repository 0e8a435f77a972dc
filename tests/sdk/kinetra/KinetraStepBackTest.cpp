// Steps back through a long group, reached inside the layer: the first step decodes the group
// from its key picture once, the steps after it take the pictures that decode kept, in order, and
// what is kept stays within its bound; a bound smaller than the group costs a decode each time
// the steps have passed what it held.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

#include "BurnedNumber.h"
#include "PlayThrough.h"
#include "play/IndexBuilder.h"

namespace {

using kinetra::DecoderShare;
using kinetra::FrameIndex;
using kinetra::PicturePtr;

constexpr uint32_t kKey = 250;          // the second group's key picture
constexpr uint32_t kStop = kKey + 180;  // where forward play stops
constexpr size_t kPictureBytes = 160 * 120 * 3 / 2;

struct StepBackCase {
    const char* name;
    size_t keptPictures;  // the bound, in pictures of the fixture
    uint64_t decodes;     // group decodes for the whole pass back to the key picture
};

void PrintTo(const StepBackCase& c, std::ostream* out)
{
    *out << c.name;
}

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

class KinetraStepBack : public ::testing::TestWithParam<StepBackCase> {};

TEST_P(KinetraStepBack, DecodesTheGroupOncePerPassAndKeepsWithinItsBound)
{
    const StepBackCase& c = GetParam();
    const std::string path = testenv::Fixture("numbered_gop10s.mp4");
    const std::shared_ptr<const FrameIndex> index = IndexOf(path);
    ASSERT_TRUE(index);
    uint32_t error = 0;
    std::shared_ptr<kinetra::Demuxer> demuxer =
        kinetra::Demuxer::Open(kinetra::FileByteSource::Open(path, 0), "", false, error);
    ASSERT_TRUE(demuxer);
    DecoderShare share(2);
    // Bytes a kept picture holds, padding included, measured on the first decoded one.
    kinetra::PictureSource probe(
        demuxer, [&] { return index; }, false, [](const kinetra::AudioBlock&) {}, [] {},
        std::make_shared<kinetra::PortSettings>(), {}, share);
    ASSERT_TRUE(probe.Open());
    const PicturePtr first = probe.Next(-1);
    ASSERT_TRUE(first);
    const size_t held = std::max(first->planes.HeldBytes(), kPictureBytes);
    const size_t bound = c.keptPictures * held;

    std::shared_ptr<kinetra::Demuxer> own =
        kinetra::Demuxer::Open(kinetra::FileByteSource::Open(path, 0), "", false, error);
    kinetra::PictureSource source(
        own, [&] { return index; }, false, [](const kinetra::AudioBlock&) {}, [] {},
        std::make_shared<kinetra::PortSettings>(), {}, share, bound);
    ASSERT_TRUE(source.Open());
    // Forward play into the group keeps the newest pictures only, as the port plays.
    PicturePtr shown = source.SeekToNumber(kStop - 5);
    source.SetExact(false);
    for (int i = 0; i < 5 && shown; ++i) {
        shown = source.Next(shown->number);
    }
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->number, kStop);
    source.SetExact(true);
    const uint64_t before = source.GroupDecodes();
    for (uint32_t expected = kStop - 1; expected >= kKey; --expected) {
        shown = source.Previous(shown->number);
        ASSERT_TRUE(shown);
        ASSERT_EQ(shown->number, expected);
        const uint8_t* luma = shown->planes.Data(0);
        const int stride = shown->planes.Stride(0);
        ASSERT_EQ(kinetra_test::ReadBurnedBars(shown->width, shown->height,
                                               [&](int x, int y) { return luma[y * stride + x]; }),
                  static_cast<int>(expected % 256));
        ASSERT_LE(source.Kept().HeldBytes(), bound);
    }
    EXPECT_EQ(source.GroupDecodes() - before, c.decodes);
}

// 180 steps back from 180 pictures past the key picture: a bound that holds the group takes one
// decode for the pass; one that holds 50 pictures takes one for every 50 steps.
INSTANTIATE_TEST_SUITE_P(Bounds, KinetraStepBack,
                         ::testing::Values(StepBackCase{"the_group_fits", 200, 1},
                                           StepBackCase{"fifty_pictures_fit", 50, 4}));

}  // namespace
