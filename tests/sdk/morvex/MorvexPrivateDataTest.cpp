// A camera's transport stream that carries metadata beside its pictures in a stream of private
// data (type 0x06): the transform hands on its pictures as their bytes come, whether the metadata
// runs from the start, begins late or comes on many PIDs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "MorvexTestKit.h"
#include "TestEnv.h"
#include "TsPicturesBegun.h"
#include "WaitUntil.h"

using namespace morvextest;

namespace {

// Fed in pieces of about 200 ms of these streams (some 46 KB a second).
constexpr std::size_t kPiece = 48 * 188;
// A picture may wait for the next to begin in the demuxer, its parser and the transform; 200 ms
// of pictures at 25 a second.
constexpr int kMostHeldPictures = 5;

TEST(MorvexPrivateData, PrivateDataStreamDelaysNoPicture)
{
    for (const char* fixture : {"private_sparse.ts", "private_late.ts", "private_many.ts"}) {
        SCOPED_TRACE(fixture);
        const std::vector<uint8_t> stream = ReadFile(testenv::Fixture(fixture));
        ASSERT_FALSE(stream.empty());
        const MediaHeader header = MakeHeader(SYSTEM_MPEG2_TS);
        Collector collector;
        void* handle = CreateTransform(header, MORVEX_TARGET_TS, collector);
        ASSERT_NE(handle, nullptr);
        ASSERT_EQ(MORVEX_OK, MORVEX_Start(handle, 0, 0));
        for (std::size_t fed = 0; fed < stream.size();) {
            const std::size_t piece = std::min(kPiece, stream.size() - fed);
            ASSERT_EQ(MORVEX_OK,
                      MORVEX_InputData(handle, 0, stream.data() + fed, static_cast<int>(piece)));
            fed += piece;
            const int begun = TsPicturesBegun(stream.data(), fed);
            const auto caughtUp = [&] {
                return collector.CountFrames(MORVEX_PACKET_VIDEO) >= begun - kMostHeldPictures;
            };
            if (!testnet::WaitUntil(caughtUp, std::chrono::seconds(10))) {
                ADD_FAILURE() << "after " << fed << " bytes, "
                              << collector.CountFrames(MORVEX_PACKET_VIDEO) << " of " << begun
                              << " pictures came out";
                break;
            }
        }
        EXPECT_EQ(MORVEX_OK, MORVEX_Release(handle));
    }
}

}  // namespace
