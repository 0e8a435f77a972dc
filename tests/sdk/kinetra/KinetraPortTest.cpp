// Ports, results and last-error codes of the playback layer.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <vector>

#include "CallbackRecorder.h"
#include "Kinetra.h"

namespace {

TEST(KinetraPort, ThirtyTwoPortsAtOnceThenFreedAndReused)
{
    std::vector<int32_t> ports;
    for (int i = 0; i < 32; ++i) {
        // Set back to -1 each time, so the check below fails if the call reports success without
        // writing a port number.
        int32_t port = -1;
        ASSERT_NE(Kntr4_GetPort(&port), 0) << i;
        ASSERT_GE(port, 0);
        ports.push_back(port);
    }
    for (size_t i = 1; i < ports.size(); ++i) {
        EXPECT_NE(ports[i], ports[i - 1]);
    }
    for (int32_t port : ports) {
        EXPECT_NE(Kntr4_FreePort(port), 0);
    }
    // The error is still asked for by the freed number, so last errors must be answered for ports
    // that are no longer held.
    EXPECT_EQ(Kntr4_FreePort(ports[0]), 0) << "a port is freed once";
    EXPECT_EQ(Kntr4_GetLastError(ports[0]), static_cast<uint32_t>(KNTR4_ERR_PORT));
}

TEST(KinetraPort, RunsOutOfPortsCleanly)
{
    std::vector<int32_t> ports;
    int32_t port = -1;
    while (Kntr4_GetPort(&port) != 0) {
        ports.push_back(port);
    }
    // The variable held the last port handed out, so the failing call itself must have written -1.
    EXPECT_EQ(port, -1);
    EXPECT_EQ(Kntr4_GetLastError(-1), static_cast<uint32_t>(KNTR4_ERR_NO_FREE_PORT));
    // Counts on no other port being held in the process: a port left over from an earlier test
    // would make this one short.
    EXPECT_EQ(ports.size(), static_cast<size_t>(KNTR4_MAX_PORTS));
    // Given back so that later tests in the same process can get ports.
    for (int32_t held : ports) {
        Kntr4_FreePort(held);
    }
}

// Calls on ports that are not held fail with KNTR4_ERR_PORT and never crash.
TEST(KinetraPort, UnknownPortsFailWithTheirCode)
{
    // One number below zero, one equal to the count of ports, and one far past it.
    for (int32_t port : {-1, KNTR4_MAX_PORTS, 12345}) {
        EXPECT_EQ(Kntr4_Play(port, nullptr), 0);
        EXPECT_EQ(Kntr4_Stop(port), 0);
        EXPECT_EQ(Kntr4_OpenFile(port, "x"), 0);
        EXPECT_EQ(Kntr4_InputData(port, reinterpret_cast<const uint8_t*>("x"), 1), 0);
        // This call returns a time rather than a result, so its failure shows as 0.
        EXPECT_EQ(Kntr4_GetFileTime(port), 0u);
        EXPECT_EQ(Kntr4_GetLastError(port), static_cast<uint32_t>(KNTR4_ERR_PORT));
    }
    // With nowhere to write a port number there is no port to hold the error, so it is read under
    // -1.
    EXPECT_EQ(Kntr4_GetPort(nullptr), 0);
    EXPECT_EQ(Kntr4_GetLastError(-1), static_cast<uint32_t>(KNTR4_ERR_PARAM));
}

TEST(KinetraPort, CallsOutOfOrderOnAnEmptyPort)
{
    kinetra_test::ScopedPort port;
    const int32_t p = port.get();
    const uint8_t byte = 0;
    struct Case {
        const char* call;
        // Kept as a function and run in the loop, because the last error has to be read straight
        // after its own call, before the next row overwrites it.
        std::function<int()> run;
        uint32_t error;
    };
    // ORDER is expected where the call itself would be fine but nothing is open, PARAM where the
    // argument is wrong whatever the state: stream mode 7 is refused on the same port that takes
    // the valid modes below.
    const Case cases[] = {
        {"Play", [&] { return Kntr4_Play(p, nullptr); }, KNTR4_ERR_ORDER},
        {"Pause", [&] { return Kntr4_Pause(p, 1); }, KNTR4_ERR_ORDER},
        {"Stop", [&] { return Kntr4_Stop(p); }, KNTR4_ERR_ORDER},
        {"InputData", [&] { return Kntr4_InputData(p, &byte, 1); }, KNTR4_ERR_ORDER},
        {"OneByOneBack", [&] { return Kntr4_OneByOneBack(p); }, KNTR4_ERR_ORDER},
        {"SetCurrentFrameNum", [&] { return Kntr4_SetCurrentFrameNum(p, 3); }, KNTR4_ERR_ORDER},
        {"SetStreamOpenMode(7)", [&] { return Kntr4_SetStreamOpenMode(p, 7); }, KNTR4_ERR_PARAM},
        {"OpenFile(null)", [&] { return Kntr4_OpenFile(p, nullptr); }, KNTR4_ERR_PARAM},
        {"OpenFile(missing)", [&] { return Kntr4_OpenFile(p, "/nonexistent/file.mp4"); },
         KNTR4_ERR_OPEN},
        {"OpenStream(short)", [&] { return Kntr4_OpenStream(p, &byte, 1, 0); }, KNTR4_ERR_PARAM},
        {"RegisterDrawFunEx(2)", [&] { return Kntr4_RegisterDrawFunEx(p, 2, nullptr, nullptr); },
         KNTR4_ERR_PARAM},
        {"GetSystemTime(null)", [&] { return Kntr4_GetSystemTime(p, nullptr); }, KNTR4_ERR_PARAM},
        {"GetBMP",
         [&] {
             // The buffer is far too small for a picture as well, so the expected code also
             // settles that a missing picture is reported ahead of a small buffer.
             uint32_t size = 0;
             uint8_t out[16];
             return Kntr4_GetBMP(p, out, sizeof out, &size);
         },
         KNTR4_ERR_NO_PICTURE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.run(), 0) << c.call;
        EXPECT_EQ(Kntr4_GetLastError(p), c.error) << c.call;
    }
    EXPECT_NE(Kntr4_CloseFile(p), 0) << "closing with nothing open is harmless";
    EXPECT_NE(Kntr4_CloseStream(p), 0);
    // The port stays usable after all the refused calls.
    EXPECT_EQ(Kntr4_SetStreamOpenMode(p, KNTR4_STREAM_REALTIME), 1);
    EXPECT_EQ(Kntr4_SetStreamOpenMode(p, KNTR4_STREAM_FILE), 1);
}

extern "C" size_t KinetraCLayout(int which);

// C and C++ callers see the same records.
TEST(KinetraPort, RecordsHaveOneLayoutInCAndCpp)
{
    // Entry i is compared with KinetraCLayout(i), so the order here must match that function's,
    // and a new record needs an entry in both and a higher loop bound. The offset of nUser catches
    // a shift inside the record that leaves its total size unchanged.
    const size_t cpp[] = {sizeof(KNTR4_SYSTEM_TIME),         sizeof(DisplayFrameInfo),
                          offsetof(DisplayFrameInfo, nUser), sizeof(KNTR4_FRAME_INFO),
                          sizeof(KNTR4_RUNTIME_INFO),        sizeof(KNTR4_SESSION_INFO),
                          sizeof(KNTR4_KEYFRAME_POS),        sizeof(VieParam)};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(KinetraCLayout(i), cpp[i]) << i;
    }
    // Fixed numbers, because the two languages would still agree if a record changed for both at
    // once.
    EXPECT_EQ(sizeof(KNTR4_SYSTEM_TIME), 28u);
    EXPECT_EQ(sizeof(KNTR4_RUNTIME_INFO), 32u);
}

TEST(KinetraPort, SdkVersionIsPacked)
{
    const uint32_t version = Kntr4_GetSdkVersion();
    // Only the top byte is checked: a value such as 0x01020003 shifted right by 24 gives 1.
    EXPECT_EQ(version >> 24, 1u);
}

}  // namespace
