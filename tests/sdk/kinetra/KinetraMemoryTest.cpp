// Memory of closed media, reached inside the layer: closing the media of a few playing ports
// (back to back, as closing a grid does) gives their memory back with a trim of the heap once
// the closes are over; a port that opens nothing asks for none.
#include <gtest/gtest.h>

#include <array>

#include "CallbackRecorder.h"
#include "Kinetra.h"
#include "TestEnv.h"
#include "WaitUntil.h"
#include "port/HeapTrimmer.h"

namespace {

using kinetra::HeapTrimmer;
using kinetra_test::CallbackRecorder;
using kinetra_test::ScopedPort;
using kinetra_test::WaitUntil;

constexpr int kPorts = 4;

TEST(KinetraMemory, ClosingPlayingMediaTrimsTheHeap)
{
    std::array<ScopedPort, kPorts> ports;
    std::array<CallbackRecorder, kPorts> recorders;
    for (int i = 0; i < kPorts; ++i) {
        recorders[i].Attach(ports[i].get());
        ASSERT_NE(Kntr4_OpenFile(ports[i].get(), testenv::Fixture("h264_aac.mp4").c_str()), 0);
        ASSERT_NE(Kntr4_Play(ports[i].get(), nullptr), 0);
    }
    for (CallbackRecorder& recorder : recorders) {
        ASSERT_TRUE(recorder.WaitFor([&] { return recorder.pictures > 2; }));
    }
    const uint64_t before = HeapTrimmer::Instance().Trims();
    for (const ScopedPort& port : ports) {
        ASSERT_NE(Kntr4_CloseFile(port.get()), 0);
    }
    EXPECT_TRUE(WaitUntil([&] { return HeapTrimmer::Instance().Trims() > before; }));
    // Closing a port with nothing open frees nothing.
    const uint64_t after = HeapTrimmer::Instance().Trims();
    ASSERT_NE(Kntr4_CloseFile(ports[0].get()), 0);
    EXPECT_FALSE(WaitUntil([&] { return HeapTrimmer::Instance().Trims() > after; },
                           std::chrono::milliseconds(600)));
}

}  // namespace
