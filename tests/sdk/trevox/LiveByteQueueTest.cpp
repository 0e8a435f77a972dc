// The queue between a live feeder and the conversion thread: bytes come out in order across
// blocks, the end comes after what was queued, a silent source times out, and a full queue or a
// closed one refuses blocks.
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/error.h>
}

#include "input/LiveByteQueue.h"

extern "C" int LayerHeadersCompileAsC(void);

namespace {

TEST(LayerHeaders, CompileAsCWithTheirSizes)
{
    EXPECT_EQ(LayerHeadersCompileAsC(), 416 + 104);
}

using std::chrono::milliseconds;

TEST(LiveByteQueue, ReadsAcrossBlocksThenEnds)
{
    trevox::LiveByteQueue queue(1024, milliseconds(10000));
    const std::vector<uint8_t> a = {1, 2, 3};
    const std::vector<uint8_t> b = {4, 5};
    ASSERT_TRUE(queue.Push(a.data(), a.size()));
    ASSERT_TRUE(queue.Push(b.data(), b.size()));
    queue.Close();
    uint8_t buffer[4] = {};
    ASSERT_EQ(queue.Read(buffer, 4), 4);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    ASSERT_EQ(queue.Read(buffer, 4), 1);
    EXPECT_EQ(buffer[0], 5);
    EXPECT_EQ(queue.Read(buffer, 4), AVERROR_EOF);
    EXPECT_EQ(queue.Position(), 5);
    EXPECT_FALSE(queue.Push(a.data(), a.size()));
}

TEST(LiveByteQueue, SilentSourceTimesOut)
{
    trevox::LiveByteQueue queue(1024, milliseconds(50));
    uint8_t buffer[4];
    EXPECT_EQ(queue.Read(buffer, 4), AVERROR(ETIMEDOUT));
}

TEST(LiveByteQueue, ReaderWakesForABlockFromAnotherThread)
{
    trevox::LiveByteQueue queue(1024, milliseconds(60000));
    std::thread feeder([&] {
        const uint8_t byte = 7;
        queue.Push(&byte, 1);
    });
    uint8_t buffer[4] = {};
    EXPECT_EQ(queue.Read(buffer, 4), 1);
    EXPECT_EQ(buffer[0], 7);
    feeder.join();
}

TEST(LiveByteQueue, FullQueueWaitsForTheReader)
{
    trevox::LiveByteQueue queue(4, milliseconds(60000));
    const std::vector<uint8_t> block(4, 9);
    ASSERT_TRUE(queue.Push(block.data(), block.size()));
    std::thread reader([&] {
        uint8_t buffer[4];
        queue.Read(buffer, 4);
    });
    // Room comes when the reader takes the first block.
    EXPECT_TRUE(queue.Push(block.data(), block.size()));
    reader.join();
}

}  // namespace
