// A device's live transport stream with metadata in a stream of private data (type 0x06) beside its
// pictures: the converter's live input hands on the pictures as they come, whether the metadata
// starts with the pictures, seconds later, or on many PIDs.
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/packet.h>
}

#include "TestEnv.h"
#include "TsPicturesBegun.h"
#include "input/AvPacketSource.h"
#include "input/LiveByteQueue.h"

namespace {

// The device sends the first seconds of the stream and falls silent: the live input has handed on
// the pictures of those seconds, all but the last 200 ms.
TEST(LivePrivateData, DelaysNoPicture)
{
    constexpr int kMostHeldPictures = 5;  // 200 ms at 25 pictures a second
    const struct {
        const char* fixture;
        int sentSeconds;  // of the eight the stream lasts
    } rows[] = {{"private_sparse.ts", 2}, {"private_late.ts", 7}, {"private_many.ts", 2}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fixture);
        std::ifstream in(testenv::Fixture(row.fixture), std::ios::binary);
        const std::vector<uint8_t> stream((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
        ASSERT_FALSE(stream.empty());
        const std::size_t sent =
            stream.size() * static_cast<std::size_t>(row.sentSeconds) / 8 / 188 * 188;
        const int begun = TsPicturesBegun(stream.data(), sent);
        auto queue = std::make_shared<trevox::LiveByteQueue>();
        ASSERT_TRUE(queue->Push(stream.data(), sent));
        std::atomic<int> handedOn{0};
        auto reading = std::async(std::launch::async, [&] {
            trevox::AvPacketSource::Options options;
            options.formatName = "mpegts";
            options.live = true;
            auto source =
                trevox::AvPacketSource::Open(std::make_unique<trevox::SharedLiveReader>(queue), options);
            if (!source)
                return false;
            AVPacket* packet = av_packet_alloc();
            bool video = false;
            while (packet != nullptr && source->ReadPacket(packet, video) >= 0) {
                handedOn += video ? 1 : 0;
                av_packet_unref(packet);
            }
            av_packet_free(&packet);
            return true;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (handedOn < begun - kMostHeldPictures && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_GE(handedOn, begun - kMostHeldPictures)
            << handedOn << " of the " << begun << " pictures sent were handed on";
        queue->Close();
        EXPECT_TRUE(reading.get());
    }
}

}  // namespace
