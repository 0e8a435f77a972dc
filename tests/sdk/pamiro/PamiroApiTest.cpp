// The C interface without a device: the Init count, null and unknown handles, addresses that could
// change the device's URL, and an unreachable device; each failure with its last-error code.
#include <gtest/gtest.h>

#include <cstddef>
#include <thread>

#include "FreePort.h"
#include "Pamiro.h"

// Defined in a C source, so the C++ tests can ask what a C compiler makes of the records: 0 gives
// the size of the client record, 1 the offset of its window field and 2 the size of the device
// record.
extern "C" size_t PamiroCLayout(int which);

namespace {

uint32_t LastError()
{
    return PAMIRO_GetLastError();
}

// Each test holds the library through one Init.
class PamiroApi : public ::testing::Test {
protected:
    // The count is one while a test body runs. A test that calls Init or Cleanup itself must bring
    // it back to one, or the Cleanup in TearDown fails.
    void SetUp() override { ASSERT_EQ(PAMIRO_Init(), 1); }
    void TearDown() override { EXPECT_EQ(PAMIRO_Cleanup(), 1); }
};

}  // namespace

// A plain TEST and not the fixture, since the fixture's Init would hide the state before the first
// Init.
TEST(PamiroInit, CallsBeforeInitAndAfterTheLastCleanupFail)
{
    PAMIRO_DEVICE_INFO info{};
    EXPECT_EQ(PAMIRO_Login("127.0.0.1", 554, "u", "p", &info), -1);
    EXPECT_EQ(LastError(), static_cast<uint32_t>(PAMIRO_ERR_NOT_INIT));
    EXPECT_EQ(PAMIRO_Cleanup(), 0);
    EXPECT_EQ(LastError(), static_cast<uint32_t>(PAMIRO_ERR_NOT_INIT));

    ASSERT_EQ(PAMIRO_Init(), 1);
    ASSERT_EQ(PAMIRO_Init(), 1);
    // The failed Cleanup above left its code behind, so this also shows that a successful Init
    // clears the last error.
    EXPECT_EQ(LastError(), static_cast<uint32_t>(PAMIRO_ERR_NONE));
    EXPECT_EQ(PAMIRO_Cleanup(), 1);
    // One Init is still held: the library still answers with its own codes.
    EXPECT_EQ(PAMIRO_Logout(5), 0);
    EXPECT_EQ(LastError(), static_cast<uint32_t>(PAMIRO_ERR_HANDLE));
    // This takes the count from one to zero. The same Logout(5) that failed for its handle a
    // moment ago now fails because the library is not initialised: that check comes first.
    EXPECT_EQ(PAMIRO_Cleanup(), 1);
    EXPECT_EQ(PAMIRO_Logout(5), 0);
    EXPECT_EQ(LastError(), static_cast<uint32_t>(PAMIRO_ERR_NOT_INIT));
}

TEST_F(PamiroApi, NullAndUnknownHandles)
{
    // Static, because a lambda converts to the plain function pointer in Case only when it
    // captures nothing, and it can name statics without capturing them.
    static PAMIRO_CLIENT_INFO client{1, PAMIRO_LINK_MAIN, nullptr, nullptr};
    static uint8_t config[PAMIRO_VIDEO_STANDARD_CFG_SIZE];
    static uint32_t returned = 0;
    struct Case {
        const char* name;
        // Gives 0 on failure. PAMIRO_RealPlay_V30 reports failure as -1, so its cases add 1 to fit
        // the same comparison.
        int (*call)();
        uint32_t error;
    };
    const Case cases[] = {
        {"logout -1", [] { return PAMIRO_Logout(-1); }, PAMIRO_ERR_HANDLE},
        {"logout unknown", [] { return PAMIRO_Logout(4711); }, PAMIRO_ERR_HANDLE},
        {"stop -1", [] { return PAMIRO_StopRealPlay(-1); }, PAMIRO_ERR_HANDLE},
        {"stop unknown", [] { return PAMIRO_StopRealPlay(4711); }, PAMIRO_ERR_HANDLE},
        {"play unknown user",
         [] { return PAMIRO_RealPlay_V30(4711, &client, nullptr, nullptr, 0) + 1; },
         PAMIRO_ERR_HANDLE},
        {"play null client",
         [] { return PAMIRO_RealPlay_V30(0, nullptr, nullptr, nullptr, 0) + 1; }, PAMIRO_ERR_PARAM},
        {"config unknown user",
         [] {
             return PAMIRO_GetDVRConfig(4711, PAMIRO_GET_RESOLUTION_CFG, 1, config, sizeof(config),
                                        &returned);
         },
         PAMIRO_ERR_HANDLE},
        {"config unknown command",
         [] { return PAMIRO_GetDVRConfig(0, 1234, 1, config, sizeof(config), &returned); },
         PAMIRO_ERR_UNSUPPORTED},
        {"config null buffer",
         [] {
             // Nobody is logged in, so user 0 is unknown too; the parameter error expected here
             // shows that the buffer is checked before the user.
             return PAMIRO_GetDVRConfig(0, PAMIRO_GET_RESOLUTION_CFG, 1, nullptr, 116, &returned);
         },
         PAMIRO_ERR_PARAM},
        {"config small buffer",
         [] {
             // The array has the full size of the record, but the length passed is what counts: it
             // is too small, and the call fails although the memory would suffice.
             return PAMIRO_GetDVRConfig(0, PAMIRO_GET_VIDEO_STANDARD_CFG, 1, config, 7751,
                                        &returned);
         },
         PAMIRO_ERR_BUFFER_SMALL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), 0) << c.name;
        EXPECT_EQ(LastError(), c.error) << c.name;
    }
}

TEST_F(PamiroApi, AddressesThatAreNoHostAreRefused)
{
    const char* addresses[] = {"",          "../etc",        "cam/ch1",  "user@10.0.0.1",
                               "10.0.0.1 ", "a:b@host",      "host?x=1", "-option",
                               "h#frag",    "10.0.0.1/../x", "[::1]"};
    for (const char* address : addresses) {
        EXPECT_EQ(PAMIRO_Login(address, 554, "admin", "pw", nullptr), -1) << address;
        EXPECT_EQ(LastError(), static_cast<uint32_t>(PAMIRO_ERR_PARAM)) << address;
    }
    EXPECT_EQ(PAMIRO_Login(nullptr, 554, "admin", "pw", nullptr), -1);
    EXPECT_EQ(LastError(), static_cast<uint32_t>(PAMIRO_ERR_PARAM));
    EXPECT_EQ(PAMIRO_Login("127.0.0.1", 554, nullptr, "pw", nullptr), -1);
    EXPECT_EQ(PAMIRO_Login("127.0.0.1", 554, "admin", nullptr, nullptr), -1);
    EXPECT_EQ(PAMIRO_Login("127.0.0.1", 0, "admin", "pw", nullptr), -1);
    EXPECT_EQ(LastError(), static_cast<uint32_t>(PAMIRO_ERR_PARAM));
}

TEST_F(PamiroApi, UnreachableDeviceFailsToConnect)
{
    const testenv::HeldTcpPort closed;
    // Port 0 would be refused as a bad parameter and never reach the connection attempt this test
    // is about.
    ASSERT_GT(closed.Port(), 0);
    EXPECT_EQ(
        PAMIRO_Login("127.0.0.1", static_cast<uint16_t>(closed.Port()), "admin", "pw", nullptr),
        -1);
    EXPECT_EQ(LastError(), static_cast<uint32_t>(PAMIRO_ERR_CONNECT));
}

TEST_F(PamiroApi, LastErrorBelongsToTheCallingThread)
{
    EXPECT_EQ(PAMIRO_Logout(4711), 0);
    // 99 is a start value that differs from the code expected below, so the check fails if the
    // thread never stores one.
    uint32_t other = 99;
    std::thread([&] {
        PAMIRO_RealPlay_V30(0, nullptr, nullptr, nullptr, 0);
        other = PAMIRO_GetLastError();
    }).join();
    // Both calls failed with different codes. One shared error variable would make the later
    // parameter error overwrite this thread's handle error, and the next check would fail.
    EXPECT_EQ(other, static_cast<uint32_t>(PAMIRO_ERR_PARAM));
    EXPECT_EQ(LastError(), static_cast<uint32_t>(PAMIRO_ERR_HANDLE));
}

// The records keep their field order with native pointers; C and C++ see one layout.
TEST(PamiroRecords, LayoutOfTheClientAndDeviceRecords)
{
    // Checked while compiling, so a changed field stops the build.
    static_assert(sizeof(PAMIRO_DEVICE_INFO) == 54);
    static_assert(offsetof(PAMIRO_CLIENT_INFO, lLinkMode) == 4);
    // Two 4-byte fields come first, so the window pointer stands at 8 and the next pointer at 16;
    // this holds with 8-byte pointers only.
    static_assert(offsetof(PAMIRO_CLIENT_INFO, hPlayWnd) == 8);
    static_assert(offsetof(PAMIRO_CLIENT_INFO, sMultiCastIP) == 16);
    // The assertions above see the C++ layout alone; these compare it with the one the C compiler
    // chose.
    EXPECT_EQ(PamiroCLayout(0), sizeof(PAMIRO_CLIENT_INFO));
    EXPECT_EQ(PamiroCLayout(1), offsetof(PAMIRO_CLIENT_INFO, hPlayWnd));
    EXPECT_EQ(PamiroCLayout(2), sizeof(PAMIRO_DEVICE_INFO));
}
