// The C interface's table of states and slots, as a host meets it: what every export answers
// before a server exists, the server's own states, 500 slots and their reuse.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <netinet/in.h>

#include "LoopbackClient.h"
#include "PellitonHostKit.h"

using namespace pellitonhost;

namespace {

// PublishInfo stores this object's address rather than a copy, so it lives at namespace scope,
// beyond any single call.
const MediaHeader kHeader = ProgramStreamHeader();
const HlsPublishParam kParam{1, 2};
const uint8_t kData[4] = {0, 0, 1, 0xba};

int Callback(int32_t, const char*, void*)
{
    return 0;
}

// Every export that addresses a slot, by name.
const std::vector<std::pair<const char*, std::function<PelError(int32_t)>>>& SlotExports()
{
    // Apart from the slot number, the arguments are well formed, so a refusal in the loops over
    // this table comes from the server's state or the slot and not from a bad pointer or length.
    static const std::vector<std::pair<const char*, std::function<PelError(int32_t)>>> exports = {
        {"SetMsgCallBack", [](int32_t i) { return HLS_RVH_SetMsgCallBack(i, &Callback, nullptr); }},
        {"DestoryPublish", [](int32_t i) { return HLS_RVH_DestoryPublish(i); }},
        {"StartPublish", [](int32_t i) { return HLS_RVH_StartPublish(i); }},
        {"StopPublish", [](int32_t i) { return HLS_RVH_StopPublish(i); }},
        {"SetPublishParam",
         [](int32_t i) { return HLS_RVH_SetPublishParam(i, 0, &kParam, sizeof kParam); }},
        {"InputData", [](int32_t i) { return HLS_RVH_InputData(i, 0, kData, sizeof kData); }},
    };
    return exports;
}

// Returns the slot number or the module's error code, so callers compare one value against either.
// The record points into `name`, which a caller's temporary keeps alive until the full expression
// ends.
int32_t CreateNamed(const std::string& name)
{
    const PelPublishInfo info = PublishInfo(kHeader, name);
    return HLS_RVH_CreatePublish(&info);
}

}  // namespace

// Needs a process with no server in it, which is why the other tests here end with
// HLS_RVH_Destory. Slot 0 is within range, so the answer shown is about the missing server and not
// about the number.
TEST(PellitonInterfaceTable, EveryExportRefusesBeforeAServerExists)
{
    EXPECT_EQ(PEL_ERR_WRONG_STATE, HLS_RVH_Start(0));
    EXPECT_EQ(PEL_ERR_WRONG_STATE, HLS_RVH_Stop());
    EXPECT_EQ(PEL_ERR_WRONG_STATE, HLS_RVH_Destory());
    EXPECT_EQ(PEL_ERR_WRONG_STATE, CreateNamed("a.m3u8"));
    for (const auto& [name, call] : SlotExports())
        EXPECT_EQ(PEL_ERR_WRONG_STATE, call(0)) << name;
}

TEST(PellitonInterfaceTable, ServerStatesAreReportedTruthfully)
{
    // The refused type leaves nothing behind: the Create that follows succeeds.
    EXPECT_EQ(PEL_ERR_UNSUPPORTED, HLS_RVH_Create(1, FreeTcpPort()));
    const int port = FreeTcpPort();
    ASSERT_EQ(PEL_OK, HLS_RVH_Create(PEL_SERVER_HLS, port));
    EXPECT_EQ(PEL_ERR_WRONG_STATE, HLS_RVH_Create(PEL_SERVER_HLS, port));
    // Created is not yet running, so Stop has nothing to stop.
    EXPECT_EQ(PEL_ERR_WRONG_STATE, HLS_RVH_Stop());
    // A negative argument is accepted here, as 0 and 8 are further down; the second Start fails
    // only because the server already runs.
    EXPECT_EQ(PEL_OK, HLS_RVH_Start(-3));
    EXPECT_EQ(PEL_ERR_WRONG_STATE, HLS_RVH_Start(8));
    // A 404 proves that the listener answers, while status 0 after Stop means that no HTTP reply
    // came at all.
    EXPECT_EQ(404, HttpGet(port, "/none.m3u8").status);
    EXPECT_EQ(PEL_OK, HLS_RVH_Stop());
    // Stop has joined the loop: nothing listens any more, and the server starts again at once.
    EXPECT_EQ(0, HttpGet(port, "/none.m3u8").status);
    EXPECT_EQ(PEL_OK, HLS_RVH_Start(8));
    EXPECT_EQ(404, HttpGet(port, "/none.m3u8").status);

    // A port someone else holds: Start fails and says so; the server stays startable.
    EXPECT_EQ(PEL_OK, HLS_RVH_Stop());
    EXPECT_EQ(PEL_OK, HLS_RVH_Destory());
    auto holder = std::make_unique<testenv::HeldTcpPort>(INADDR_ANY);
    ASSERT_TRUE(holder->Listen());
    // Create succeeds although the port is taken, so the conflict shows only at Start. The failed
    // Start leaves the server created but not running: Stop is refused, and the same server starts
    // once the holder lets go of the port.
    ASSERT_EQ(PEL_OK, HLS_RVH_Create(PEL_SERVER_HLS, holder->Port()));
    EXPECT_EQ(PEL_ERR_SYSTEM, HLS_RVH_Start(0));
    EXPECT_EQ(PEL_ERR_WRONG_STATE, HLS_RVH_Stop());
    holder.reset();
    EXPECT_EQ(PEL_OK, HLS_RVH_Start(0));
    EXPECT_EQ(PEL_OK, HLS_RVH_Stop());
    EXPECT_EQ(PEL_OK, HLS_RVH_Destory());
}

TEST(PellitonInterfaceTable, FiveHundredSlotsStatesAndReuse)
{
    ASSERT_EQ(PEL_OK, HLS_RVH_Create(PEL_SERVER_HLS, FreeTcpPort()));
    // Slots are handed out in ascending order from 0, which lets the test address "s17.m3u8" as
    // slot 17 below. The server is never started in this test; publishes have states of their own.
    for (int32_t i = 0; i < PEL_MAX_PUBLISH_SLOTS; ++i)
        ASSERT_EQ(i, CreateNamed("s" + std::to_string(i) + ".m3u8"));
    EXPECT_EQ(PEL_ERR_NO_FREE_SLOT, CreateNamed("one-more.m3u8"));

    for (const auto& [name, call] : SlotExports()) {
        // Valid numbers run from 0 to 499, so 500 and -1 are the nearest ones outside. They answer
        // PEL_ERR_SYSTEM, unlike a number in range whose slot is empty, which answers
        // PEL_ERR_NO_SESSION.
        EXPECT_EQ(PEL_ERR_SYSTEM, call(500)) << name;
        EXPECT_EQ(PEL_ERR_SYSTEM, call(-1)) << name;
    }
    // Slot 17 exists but has not been started, so both calls fail on its state.
    EXPECT_EQ(PEL_ERR_WRONG_STATE, HLS_RVH_InputData(17, 0, kData, sizeof kData));
    EXPECT_EQ(PEL_ERR_WRONG_STATE, HLS_RVH_StopPublish(17));
    // The callback is refused on an HLS server even with good arguments; the RTSP test below has
    // the same call accepted.
    EXPECT_EQ(PEL_ERR_UNSUPPORTED, HLS_RVH_SetMsgCallBack(17, &Callback, nullptr));
    // One fault at a time: a length one byte short with a good pointer, then the full 8 bytes with
    // a null pointer.
    EXPECT_EQ(PEL_ERR_BAD_ARGUMENT, HLS_RVH_SetPublishParam(17, 0, &kParam, 7));
    EXPECT_EQ(PEL_ERR_BAD_ARGUMENT, HLS_RVH_SetPublishParam(17, 0, nullptr, 8));
    EXPECT_EQ(PEL_OK, HLS_RVH_StartPublish(17));
    EXPECT_EQ(PEL_ERR_WRONG_STATE, HLS_RVH_StartPublish(17));
    // Asked only after the start, since a stopped slot would answer PEL_ERR_WRONG_STATE whatever
    // the data.
    EXPECT_EQ(PEL_ERR_BAD_ARGUMENT, HLS_RVH_InputData(17, 0, nullptr, 4));
    EXPECT_EQ(PEL_OK, HLS_RVH_InputData(17, 0, kData, sizeof kData));

    // Slot 17 destroyed while started: its name is free again and the slot comes back stopped.
    EXPECT_EQ(PEL_OK, HLS_RVH_DestoryPublish(17));
    EXPECT_EQ(PEL_ERR_NO_SESSION, HLS_RVH_DestoryPublish(17));
    EXPECT_EQ(PEL_ERR_NO_SESSION, HLS_RVH_StartPublish(17));
    // Slot 18 still holds this name. The refusal must not use up the one free slot, which the next
    // line gets as 17.
    EXPECT_EQ(PEL_ERR_NAME_IN_USE, CreateNamed("s18.m3u8"));
    EXPECT_EQ(17, CreateNamed("s17.m3u8"));
    EXPECT_EQ(PEL_ERR_WRONG_STATE, HLS_RVH_StopPublish(17));
    EXPECT_EQ(PEL_OK, HLS_RVH_StartPublish(17));

    // Destroying the server releases every slot; a new server starts empty.
    EXPECT_EQ(PEL_OK, HLS_RVH_Destory());
    ASSERT_EQ(PEL_OK, HLS_RVH_Create(PEL_SERVER_HLS, FreeTcpPort()));
    // The old name is accepted and lands in slot 0, so both the names and the numbering were
    // reset, although slot 17 was still started when its server was destroyed.
    EXPECT_EQ(0, CreateNamed("s17.m3u8"));
    EXPECT_EQ(PEL_OK, HLS_RVH_Destory());
}

TEST(PellitonInterfaceTable, PublishRecordsAreChecked)
{
    ASSERT_EQ(PEL_OK, HLS_RVH_Create(PEL_SERVER_HLS, FreeTcpPort()));
    MediaHeader header = ProgramStreamHeader();
    struct Case {
        const char* what;
        PelPublishInfo info;
        PelError expected;
    };
    // The name length counts the terminating zero: the empty name passes 1, and ".m3u8" with its
    // five characters passes 6. A null name of length 0 is answered as a wrong state, not as a bad
    // argument.
    const Case cases[] = {
        {"empty name", {0, 40, &header, 1, ""}, PEL_ERR_BAD_ARGUMENT},
        {"name starts with a dot", {0, 40, &header, 6, ".m3u8"}, PEL_ERR_BAD_ARGUMENT},
        {"null header", {0, 40, nullptr, 10, "a.m3u8"}, PEL_ERR_BAD_ARGUMENT},
        {"format type", {1, 40, &header, 10, "a.m3u8"}, PEL_ERR_UNSUPPORTED},
        {"header length", {0, 39, &header, 10, "a.m3u8"}, PEL_ERR_BAD_ARGUMENT},
        {"no name", {0, 40, &header, 0, nullptr}, PEL_ERR_WRONG_STATE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, HLS_RVH_CreatePublish(&c.info)) << c.what;
    EXPECT_EQ(PEL_ERR_BAD_ARGUMENT, HLS_RVH_CreatePublish(nullptr));
    // Getting slot 0 here also shows that none of the refused records above kept a slot.
    EXPECT_EQ(0, CreateNamed("A.m3u8"));
    EXPECT_EQ(1, CreateNamed("a.m3u8"));  // names differ in letter case
    EXPECT_EQ(PEL_ERR_NAME_IN_USE, CreateNamed("a.m3u8"));
    EXPECT_EQ(PEL_OK, HLS_RVH_Destory());
}

TEST(PellitonInterfaceTable, RtspPublishRefusesWhatIsNoRtp)
{
    ASSERT_EQ(PEL_OK, HLS_RVH_Create(PEL_SERVER_RTSP, FreeTcpPort()));
    const int32_t slot = CreateNamed("live/cam1");
    ASSERT_EQ(0, slot);
    RtspMediaDesc desc{};
    desc.videoCodec = VIDEO_H264;
    desc.videoPayloadType = 96;
    // The RTSP description goes in as parameter type 2 with its exact size. The first call breaks
    // the size, the second the type, and the third has both right.
    EXPECT_EQ(PEL_ERR_BAD_ARGUMENT, HLS_RVH_SetPublishParam(slot, 2, &desc, 100));
    EXPECT_EQ(PEL_ERR_BAD_ARGUMENT, HLS_RVH_SetPublishParam(slot, 0, &desc, sizeof desc));
    EXPECT_EQ(PEL_OK, HLS_RVH_SetPublishParam(slot, 2, &desc, sizeof desc));
    EXPECT_EQ(PEL_OK, HLS_RVH_SetMsgCallBack(slot, &Callback, nullptr));
    ASSERT_EQ(PEL_OK, HLS_RVH_StartPublish(slot));
    // The top two bits of the first byte are the RTP version: 0x80 gives 2 and 0x40 gives 1. The
    // fixed header is 12 bytes with the SSRC in the last four, so a length of 11 cuts into it.
    const uint8_t rtp[12] = {0x80, 96, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1};
    const uint8_t version1[12] = {0x40, 96};
    struct Case {
        const char* what;
        int32_t dataType;
        const uint8_t* data;
        int32_t length;
        PelError expected;
    };
    const Case cases[] = {
        {"packet", 0, rtp, 12, PEL_OK},
        {"7 bytes", 0, rtp, 7, PEL_ERR_BAD_ARGUMENT},
        {"no SSRC", 0, rtp, 11, PEL_ERR_BAD_ARGUMENT},
        {"RTP version 1", 0, version1, 12, PEL_ERR_UNSUPPORTED},
        {"data type 1", 1, rtp, 12, PEL_ERR_BAD_ARGUMENT},
    };
    // All cases go to the same started slot, so each expected code depends on the packet and data
    // type alone.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, HLS_RVH_InputData(slot, c.dataType, c.data, c.length)) << c.what;
    // Destroys the server while the publish is still started; no StopPublish is needed first.
    EXPECT_EQ(PEL_OK, HLS_RVH_Destory());
}
