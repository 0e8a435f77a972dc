// What one client or the host cannot do to the RTSP server: take tracks without bound, duplicate a
// track by repeating its SETUP, see a description half replaced, be called back after it cleared
// its callback, or grow the server by sending requests and never reading the replies.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <future>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "PeerFlood.h"
#include "PellitonRtspFixture.h"
#include "TestEnv.h"
#include "UdpPicturePlayer.h"
#include "WaitUntil.h"

using namespace pellitonhost;

TEST_F(PellitonRtsp, ARepeatedSetupReplacesItsTrackAndAConnectionHoldsFourTracks)
{
    const RtpTestStream stream = PackVideo(testenv::Fixture("h264.ps"), 0x1234);
    const int32_t slot = Publish("live/r", stream, nullptr);
    RtspTestClient client(m_port);
    const std::string interleaved = "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n";
    const RtspReply first = client.Request("SETUP", Url("live/r/trackID=0"), interleaved);
    ASSERT_EQ(200, first.status);
    const std::string session = SessionOf(first);
    for (int i = 0; i < 5; ++i) {
        const RtspReply again = client.Request("SETUP", Url("live/r/trackID=0"),
                                               interleaved + "Session: " + session + "\r\n");
        ASSERT_EQ(200, again.status) << i;
        EXPECT_EQ(session, SessionOf(again)) << i;
    }
    ASSERT_EQ(200, client.Request("PLAY", Url("live/r/"), "Session: " + session + "\r\n").status);
    Push(slot, stream, std::chrono::milliseconds(0));
    EXPECT_EQ(PEL_OK, HLS_RVH_StopPublish(slot));
    // Each packet once: the repeated SETUPs left one track.
    for (std::size_t i = 0; i < stream.packets.size(); ++i)
        ASSERT_EQ(stream.packets[i], client.ReadPacket().data) << i;
    EXPECT_EQ(-1, client.ReadPacket(300).channel);

    // Three more tracks in new sessions over UDP, then the connection is full; a TEARDOWN makes
    // room again.
    const std::string udp = "Transport: RTP/AVP;unicast;client_port=40000-40001\r\n";
    std::string last;
    for (int i = 0; i < 3; ++i) {
        const RtspReply more = client.Request("SETUP", Url("live/r/trackID=0"), udp);
        ASSERT_EQ(200, more.status) << i;
        last = SessionOf(more);
    }
    EXPECT_EQ(453, client.Request("SETUP", Url("live/r/trackID=0"), udp).status);
    EXPECT_EQ(453, client.Request("SETUP", Url("live/r/trackID=0"), interleaved).status);
    // Another connection is not held to this one's tracks.
    RtspTestClient other(m_port);
    EXPECT_EQ(200, other.Request("SETUP", Url("live/r/trackID=0"), udp).status);
    ASSERT_EQ(200, client.Request("TEARDOWN", Url("live/r/"), "Session: " + last + "\r\n").status);
    EXPECT_EQ(200, client.Request("SETUP", Url("live/r/trackID=0"), udp).status);
}

// Players from one address hold at most 16 UDP tracks of a publish; past them they still play
// interleaved, and a track that goes makes room again.
TEST_F(PellitonRtsp, OneAddressHoldsABoundedNumberOfUdpTracksOfAPublish)
{
    const RtpTestStream stream = PackVideo(testenv::Fixture("h264.ps"), 0x1234);
    Publish("live/u", stream, nullptr);
    const std::string udp = "Transport: RTP/AVP;unicast;client_port=40000-40001\r\n";
    std::vector<std::unique_ptr<RtspTestClient>> players;
    std::string last;
    for (int i = 0; i < 16; ++i) {
        players.push_back(std::make_unique<RtspTestClient>(m_port));
        const RtspReply setup = players.back()->Request("SETUP", Url("live/u/trackID=0"), udp);
        ASSERT_EQ(200, setup.status) << i;
        last = SessionOf(setup);
    }
    RtspTestClient more(m_port);
    EXPECT_EQ(453, more.Request("SETUP", Url("live/u/trackID=0"), udp).status);
    EXPECT_EQ(200, more.Request("SETUP", Url("live/u/trackID=0"),
                                "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n")
                       .status);
    ASSERT_EQ(
        200,
        players.back()->Request("TEARDOWN", Url("live/u/"), "Session: " + last + "\r\n").status);
    EXPECT_EQ(200, more.Request("SETUP", Url("live/u/trackID=0"), udp).status);
}

TEST_F(PellitonRtsp, ADescribeRacingARedescriptionSeesOneWholeDescription)
{
    const RtpTestStream stream = PackVideo(testenv::Fixture("h264.ps"), 0x1234);
    const int32_t slot = Publish("live/d", stream, nullptr);
    // Two descriptions whose parameter sets differ; the host frees its buffers after each call.
    const std::vector<std::vector<uint8_t>> sps = {{0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1E, 0x11},
                                                   {0, 0, 0, 1, 0x67, 0x64, 0x00, 0x28, 0x22}};
    const std::vector<std::vector<uint8_t>> pps = {{0, 0, 0, 1, 0x68, 0x11},
                                                   {0, 0, 0, 1, 0x68, 0x22, 0x33}};
    const std::set<std::string> whole = {
        "profile-level-id=42001E;sprop-parameter-sets=Z0IAHhE=,aBE=",
        "profile-level-id=640028;sprop-parameter-sets=Z2QAKCI=,aCIz"};
    std::atomic<bool> done{false};
    std::atomic<int> described{0};
    auto host = std::async(std::launch::async, [&] {
        for (int i = 0; !done; ++i) {
            auto ownSps = std::make_unique<std::vector<uint8_t>>(sps[i % 2]);
            auto ownPps = std::make_unique<std::vector<uint8_t>>(pps[i % 2]);
            RtspMediaDesc desc{};
            desc.videoCodec = VIDEO_H264;
            desc.videoPayloadType = 96;
            desc.sps = ownSps->data();
            desc.spsLength = static_cast<int32_t>(ownSps->size());
            desc.pps = ownPps->data();
            desc.ppsLength = static_cast<int32_t>(ownPps->size());
            ASSERT_EQ(PEL_OK, HLS_RVH_SetPublishParam(slot, 2, &desc, sizeof desc));
            ++described;
            // Often, but not so often that the requests never get the lock on a loaded machine.
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    ASSERT_TRUE(testnet::WaitUntil([&] { return described > 0; }));
    RtspTestClient client(m_port);
    for (int i = 0; i < 200; ++i) {
        const RtspReply reply = client.Request("DESCRIBE", Url("live/d"));
        ASSERT_EQ(200, reply.status) << i;
        const std::size_t at = reply.body.find("profile-level-id=");
        ASSERT_NE(std::string::npos, at) << reply.body;
        const std::string fmtp = reply.body.substr(at, reply.body.find("\r\n", at) - at);
        EXPECT_EQ(1u, whole.count(fmtp)) << fmtp;
    }
    done = true;
    host.get();
}

namespace {

// A host whose callback holds the server's call on one method until the host releases it, and
// that frees its object right after clearing the callback: the callback must never run then.
struct HoldingHost {
    explicit HoldingHost(const char* method) : holdOn(method) {}

    void WaitUntilHeld()
    {
        std::unique_lock<std::mutex> guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(10), [&] { return held; }));
    }
    void Release()
    {
        std::lock_guard<std::mutex> guard(lock);
        released = true;
        changed.notify_all();
    }

    const char* holdOn;
    std::mutex lock;
    std::condition_variable changed;
    bool held = false;
    bool released = false;
    std::atomic<bool> freed{false};
    std::atomic<int> calls{0};
    std::atomic<int> callsAfterFree{0};
};

int HoldingCallback(int32_t, const char* text, void* user)
{
    auto* host = static_cast<HoldingHost*>(user);
    if (host->freed)
        ++host->callsAfterFree;
    ++host->calls;
    if (strcmp(text, host->holdOn) != 0)
        return 0;
    std::unique_lock<std::mutex> guard(host->lock);
    host->held = true;
    host->changed.notify_all();
    host->changed.wait_for(guard, std::chrono::seconds(10), [&] { return host->released; });
    // Still inside the call: a clear must not have returned yet.
    if (host->freed)
        ++host->callsAfterFree;
    return 0;
}

}  // namespace

TEST_F(PellitonRtsp, NoCallbackRunsOnceTheHostHasClearedIt)
{
    const RtpTestStream stream = PackVideo(testenv::Fixture("h264.ps"), 0x1234);
    const int32_t slot = Publish("live/cb", stream, nullptr);
    HoldingHost object("DESCRIBLE");
    ASSERT_EQ(PEL_OK, HLS_RVH_SetMsgCallBack(slot, &HoldingCallback, &object));
    RtspTestClient client(m_port);
    auto described =
        std::async(std::launch::async, [&] { return client.Request("DESCRIBE", Url("live/cb")); });
    object.WaitUntilHeld();
    // The host clears its callback and frees the object, while a call is under way.
    std::atomic<bool> clearing{false};
    auto cleared = std::async(std::launch::async, [&] {
        clearing = true;
        EXPECT_EQ(PEL_OK, HLS_RVH_SetMsgCallBack(slot, nullptr, nullptr));
        object.freed = true;
    });
    ASSERT_TRUE(testnet::WaitUntil([&] { return clearing.load(); }));
    // A clear that returns at once shows here; one that waits for the call does not.
    testnet::WaitUntil([&] { return object.freed.load(); }, std::chrono::milliseconds(500));
    object.Release();
    cleared.get();
    EXPECT_EQ(200, described.get().status);
    const int calls = object.calls;
    EXPECT_EQ(200, client.Request("DESCRIBE", Url("live/cb")).status);
    EXPECT_EQ(calls, object.calls.load());
    EXPECT_EQ(0, object.callsAfterFree.load());
}

TEST_F(PellitonRtsp, AClientOfferedSrtpGetsNoClearMediaWhateverProfileItAsks)
{
    const RtpTestStream stream = PackVideo(testenv::Fixture("h264.ps"), 0x1234);
    const int32_t slot = Publish("live/s", stream, nullptr);
    RtspTestClient client(m_port);
    ASSERT_EQ(200, client.Request("DESCRIBE", Url("live/s?encrypt=yes")).status);
    // As some players do: RTP/AVP asked, the keys of the description used to decrypt.
    const RtspReply setup = client.Request("SETUP", Url("live/s/trackID=0"),
                                           "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n");
    ASSERT_EQ(200, setup.status);
    EXPECT_EQ("RTP/SAVP/TCP;unicast;interleaved=0-1", setup.Header("Transport"));
    ASSERT_EQ(
        200,
        client.Request("PLAY", Url("live/s/"), "Session: " + SessionOf(setup) + "\r\n").status);
    Push(slot, stream, std::chrono::milliseconds(0));
    EXPECT_EQ(PEL_OK, HLS_RVH_StopPublish(slot));
    for (std::size_t i = 0; i < stream.packets.size(); ++i) {
        const std::vector<uint8_t>& sent = stream.packets[i];
        const InterleavedPacket got = client.ReadPacket();
        ASSERT_EQ(sent.size() + 10, got.data.size()) << i;  // the authentication tag
        EXPECT_NE(std::vector<uint8_t>(sent.begin() + 12, sent.end()),
                  std::vector<uint8_t>(got.data.begin() + 12, got.data.end() - 10))
            << i;
    }

    // A later plain description on the connection makes its next SETUP plain again.
    ASSERT_EQ(200, client.Request("DESCRIBE", Url("live/s")).status);
    const RtspReply plain = client.Request("SETUP", Url("live/s/trackID=0"),
                                           "Transport: RTP/AVP/TCP;unicast;interleaved=2-3\r\n");
    EXPECT_EQ("RTP/AVP/TCP;unicast;interleaved=2-3", plain.Header("Transport"));
}

TEST_F(PellitonRtsp, MediaPushedOnceTheHostHearsOfAPlayFollowsItsReply)
{
    RtpTestStream stream = PackVideo(testenv::Fixture("h264.ps"), 0x1234);
    AddAudio(stream, 0x5678);
    const int32_t slot = Publish("live/o", stream, nullptr);
    std::vector<std::vector<uint8_t>> audio;
    for (const std::vector<uint8_t>& packet : stream.packets) {
        if ((packet[1] & 0x7f) == stream.audioPayloadType)
            audio.push_back(packet);
    }
    ASSERT_GE(audio.size(), 2u);
    HoldingHost host("PLAY");
    ASSERT_EQ(PEL_OK, HLS_RVH_SetMsgCallBack(slot, &HoldingCallback, &host));

    RtspTestClient client(m_port);
    const RtspReply video = client.Request("SETUP", Url("live/o/trackID=0"),
                                           "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n");
    ASSERT_EQ(200, video.status);
    const std::string session = "Session: " + SessionOf(video) + "\r\n";
    ASSERT_EQ(200, client
                       .Request("SETUP", Url("live/o/trackID=1"),
                                "Transport: RTP/AVP/TCP;unicast;interleaved=2-3\r\n" + session)
                       .status);
    auto played = std::async(std::launch::async,
                             [&] { return client.Request("PLAY", Url("live/o/"), session); });
    host.WaitUntilHeld();
    // Pushed while the host's callback hears of the PLAY (the stream's first video packet,
    // which begins its key picture with the parameter sets), and once it has.
    const std::vector<uint8_t>& first = *std::find_if(
        stream.packets.begin(), stream.packets.end(),
        [&](const auto& packet) { return (packet[1] & 0x7f) != stream.audioPayloadType; });
    EXPECT_EQ(PEL_OK, HLS_RVH_InputData(slot, 0, first.data(), static_cast<int32_t>(first.size())));
    host.Release();
    ASSERT_EQ(PEL_OK,
              HLS_RVH_InputData(slot, 0, audio[0].data(), static_cast<int32_t>(audio[0].size())));
    ASSERT_EQ(200, played.get().status);
    EXPECT_EQ(0, client.framesBeforeReplies());
    for (const auto& [channel, sent] : {std::pair{0, first}, std::pair{2, audio[0]}}) {
        const InterleavedPacket got = client.ReadPacket();
        EXPECT_EQ(channel, got.channel);
        EXPECT_EQ(sent, got.data);
    }

    // A PAUSE sent right behind a PLAY is handled after it: nothing more arrives.
    const std::string url = Url("live/o/");
    client.SendRaw("PLAY " + url + " RTSP/1.0\r\nCSeq: 20\r\n" + session + "\r\nPAUSE " + url +
                   " RTSP/1.0\r\nCSeq: 21\r\n" + session + "\r\n");
    EXPECT_EQ("20", client.ReadReply().Header("CSeq"));
    EXPECT_EQ("21", client.ReadReply().Header("CSeq"));
    ASSERT_EQ(PEL_OK,
              HLS_RVH_InputData(slot, 0, audio[1].data(), static_cast<int32_t>(audio[1].size())));
    EXPECT_EQ(-1, client.ReadPacket(300).channel);
}

namespace {

// The pictures of the stream a player received, by index, in the order received; `broken` counts
// the runs of packets that are not a whole picture (a picture with a packet missing, a packet
// not of the stream).
struct ReceivedPictures {
    std::vector<int> whole;
    int broken = 0;
    // Each broken run: its picture (-1: a packet not of the stream), the picture's packet it
    // starts at and how many packets it holds, for the failure's message.
    std::string brokenRuns;
};

// The first packet of each picture of the stream, and one past its last packet.
std::vector<std::size_t> PictureStarts(const RtpTestStream& stream)
{
    std::vector<std::size_t> firstOf;
    for (std::size_t i = 0; i < stream.packets.size(); ++i) {
        if (stream.frameStart[i])
            firstOf.push_back(i);
    }
    firstOf.push_back(stream.packets.size());
    return firstOf;
}

uint16_t SequenceOf(const std::vector<uint8_t>& packet)
{
    return static_cast<uint16_t>(packet[2] << 8 | packet[3]);
}

// Moves `reached`, one past the latest packet of the stream a player got, on to the packet.
void Reach(std::atomic<std::size_t>& reached, const RtpTestStream& stream,
           const std::vector<uint8_t>& packet)
{
    const std::size_t index =
        static_cast<uint16_t>(SequenceOf(packet) - SequenceOf(stream.packets.front()));
    reached = std::max<std::size_t>(reached, index + 1);
}

ReceivedPictures SortPictures(const RtpTestStream& stream,
                              const std::vector<std::vector<uint8_t>>& received)
{
    std::map<uint16_t, std::size_t> bySequence;
    std::vector<int> pictureOf(stream.packets.size());
    const std::vector<std::size_t> firstOf = PictureStarts(stream);
    int picture = -1;
    for (std::size_t i = 0; i < stream.packets.size(); ++i) {
        picture += stream.frameStart[i] ? 1 : 0;
        pictureOf[i] = picture;
        bySequence[SequenceOf(stream.packets[i])] = i;
    }
    ReceivedPictures pictures;
    for (std::size_t at = 0; at < received.size();) {
        // The run of packets that follow one another in the stream from here, within one picture.
        const auto found = bySequence.find(SequenceOf(received[at]));
        const std::size_t first = found == bySequence.end() ? 0 : found->second;
        const int picture = found == bySequence.end() ? -1 : pictureOf[first];
        std::size_t packets = 0;
        while (picture >= 0 && at < received.size() && first + packets < firstOf[picture + 1] &&
               received[at] == stream.packets[first + packets]) {
            ++packets;
            ++at;
        }
        if (packets > 0 && first == firstOf[picture] && first + packets == firstOf[picture + 1]) {
            pictures.whole.push_back(picture);
        } else {
            ++pictures.broken;
            const std::size_t start = picture < 0 ? 0 : first - firstOf[picture];
            pictures.brokenRuns += " picture " + std::to_string(picture) + " from packet " +
                                   std::to_string(start) + ", " + std::to_string(packets) +
                                   " packets;";
        }
        at += packets == 0 ? 1 : 0;
    }
    return pictures;
}

}  // namespace

// A player that stops reading a 40 Mbit/s recording for that long (its queue in the server holds
// 1.6 s of it), whose pictures are led by a delimiter: a 64 KB posting of a picture's first
// packets is no whole picture either. What it gets is measured against the stream pushed. The
// source keeps no more than a picture ahead of the players that read, so that a test reader the
// loaded machine keeps waiting is not taken for a player that stops: of the other player always,
// of the stopped one whenever it takes what comes.
class StalledPlayer : public PellitonRtsp, public ::testing::WithParamInterface<int> {};

TEST_P(StalledPlayer, LosesWholePicturesAndPlaysOnFromAKeyPictureWhileTheOthersGetEverything)
{
    const int stall = GetParam();
    // Three seconds after the stall: the stopped player takes what waited for it, or gives that
    // up for the next key picture, and has a key picture to spare.
    const RtpTestStream stream = HighRateStream(stall + 4, 0x4C4B, pstest::DelimitedPictures());
    const int32_t slot = Publish("live/stall", stream, nullptr);
    const std::string transport = "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n";
    // A player with a small receive buffer: its kernel holds little of what it does not read.
    RtspTestClient slow(m_port, 64 * 1024);
    RtspTestClient good(m_port);
    for (RtspTestClient* client : {&slow, &good}) {
        const RtspReply setup = client->Request("SETUP", Url("live/stall/trackID=0"), transport);
        ASSERT_EQ(200, setup.status);
        ASSERT_EQ(
            200,
            client->Request("PLAY", Url("live/stall/"), "Session: " + SessionOf(setup) + "\r\n")
                .status);
    }
    // Stopped at the first packet of the stream's second second, as a player on a Wi-Fi link
    // that drops out, until the source has pushed that much more of the stream, or for that long
    // where a loaded machine pushes it slower: the server rightly closes a player that has taken
    // nothing for its send timeout (12 s), and a stall counted in the stream alone outlasts it
    // there.
    const std::vector<std::size_t> firstOf = PictureStarts(stream);
    const std::size_t stopAt = firstOf[25];
    const std::size_t resumeAt = firstOf[25 * (1 + stall)];
    std::atomic<std::size_t> pushed{0};  // the packets before the picture on its way
    std::atomic<std::size_t> slowReached{0};
    std::atomic<std::chrono::steady_clock::time_point> slowReadAt{std::chrono::steady_clock::now()};
    std::atomic<bool> slowStopped{false};
    std::atomic<std::size_t> goodReached{0};
    auto slowPackets = std::async(std::launch::async, [&] {
        return slow.ReadMediaUntil(stream.packets.back(), [&](const std::vector<uint8_t>& packet) {
            Reach(slowReached, stream, packet);
            slowReadAt = std::chrono::steady_clock::now();
            if (packet == stream.packets[stopAt]) {
                slowStopped = true;
                testnet::WaitUntil([&] { return pushed > resumeAt; }, std::chrono::seconds(stall));
                slowStopped = false;
            }
        });
    });
    auto goodPackets = std::async(std::launch::async, [&] {
        return good.ReadMediaUntil(stream.packets.back(), [&](const std::vector<uint8_t>& packet) {
            Reach(goodReached, stream, packet);
        });
    });
    Push(slot, stream, std::chrono::milliseconds(40), 0, [&](std::size_t i) {
        pushed = i;
        // The picture before may still be on its way, as a live source's next picture comes
        // while its last is on the wire: the players have what came before that one.
        const auto next = std::lower_bound(firstOf.begin(), firstOf.end(), i);
        const std::size_t sent = next == firstOf.begin() ? 0 : *(next - 1);
        // The stopped player is waited for but while it is stopped, so that the stream runs
        // on into its stall, or took nothing for a second: having lost a picture it gets
        // none up to the next key picture, and the source would wait for what never comes.
        const bool idle =
            std::chrono::steady_clock::now() - slowReadAt.load() > std::chrono::seconds(1);
        return goodReached >= sent && (slowReached >= sent || slowStopped || idle);
    });
    EXPECT_EQ(PEL_OK, HLS_RVH_StopPublish(slot));
    EXPECT_EQ(stream.packets, goodPackets.get());

    const ReceivedPictures pictures = SortPictures(stream, slowPackets.get());
    EXPECT_EQ(0, pictures.broken) << pictures.brokenRuns;
    ASSERT_FALSE(pictures.whole.empty());
    // It fell behind and lost pictures, each time up to a key picture.
    EXPECT_LT(pictures.whole.size(), static_cast<std::size_t>(stream.frames));
    for (std::size_t i = 1; i < pictures.whole.size(); ++i) {
        if (pictures.whole[i] != pictures.whole[i - 1] + 1) {
            EXPECT_EQ(0, pictures.whole[i] % 25) << "after picture " << pictures.whole[i - 1];
        }
    }
    // And played on to the end.
    EXPECT_EQ(stream.frames - 1, pictures.whole.back());
}

INSTANTIATE_TEST_SUITE_P(PellitonRtsp, StalledPlayer, ::testing::Values(3, 8),
                         [](const auto& info) { return std::to_string(info.param) + "s"; });

namespace {

// A datagram and when the kernel took it in (ns, real-time clock).
struct Arrival {
    std::vector<uint8_t> data;
    int64_t ns = 0;
};

// Reads the socket until the stream's last packet or 3 s of silence, each datagram with the
// kernel's arrival time (the socket has SO_TIMESTAMPNS on); `reached` is one past the latest
// packet of the stream received.
std::vector<Arrival> ReadArrivals(int receiver, const RtpTestStream& stream,
                                  std::atomic<std::size_t>& reached)
{
    std::vector<Arrival> arrivals;
    testnet::Datagram datagram;
    pollfd ready{receiver, POLLIN, 0};
    while (poll(&ready, 1, 3000) == 1) {
        const ssize_t got = datagram.Read(receiver);
        if (got <= 0)
            continue;
        Arrival arrival{{datagram.bytes, datagram.bytes + got}, 0};
        for (cmsghdr* header = CMSG_FIRSTHDR(&datagram.message); header != nullptr;
             header = CMSG_NXTHDR(&datagram.message, header)) {
            if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_TIMESTAMPNS) {
                timespec time{};
                memcpy(&time, CMSG_DATA(header), sizeof time);
                arrival.ns = time.tv_sec * 1000000000LL + time.tv_nsec;
            }
        }
        if (got >= 12)
            Reach(reached, stream, arrival.data);
        arrivals.push_back(std::move(arrival));
        if (arrivals.back().data == stream.packets.back())
            break;
    }
    return arrivals;
}

// The most bytes that arrived within any `window`.
std::size_t MostBytesWithin(const std::vector<Arrival>& arrivals, std::chrono::nanoseconds window)
{
    std::size_t most = 0;
    std::size_t bytes = 0;
    std::size_t first = 0;
    for (const Arrival& arrival : arrivals) {
        bytes += arrival.data.size();
        while (arrival.ns - arrivals[first].ns >= window.count())
            bytes -= arrivals[first++].data.size();
        most = std::max(most, bytes);
    }
    return most;
}

// The receive buffer the system gives a socket unless its player asks for more.
int DefaultReceiveBuffer()
{
    const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int size = 0;
    socklen_t length = sizeof size;
    getsockopt(probe, SOL_SOCKET, SO_RCVBUF, &size, &length);
    close(probe);
    return size;
}

}  // namespace

// A player that reads its socket at least every few milliseconds loses nothing from a buffer of
// the default size as long as no such gap brings more than the buffer holds (the kernel counts
// each datagram at about twice its size). The row's own socket has room for most of a second of
// the stream, so a loaded machine that keeps its reader waiting costs it nothing, and the
// kernel's arrival times, not the reader's, show what a default buffer would have had to hold.
TEST_F(PellitonRtsp, AUdpPlayerWithTheDefaultBufferGetsEveryKeyPictureWhole)
{
    constexpr std::chrono::milliseconds kReadGap{5};
    constexpr int kRoomyBuffer = 8 * 1024 * 1024;
    const RtpTestStream stream = HighRateStream(3, 0x4C4C);
    const int32_t slot = Publish("live/udp4k", stream, nullptr);
    int port = 0;
    const int receiver = BoundUdpSocket(&port, kRoomyBuffer);
    ASSERT_GE(receiver, 0);
    // Past the system's bound where the test may (as root); the bound is room enough otherwise.
    setsockopt(receiver, SOL_SOCKET, SO_RCVBUFFORCE, &kRoomyBuffer, sizeof kRoomyBuffer);
    const int on = 1;
    ASSERT_EQ(0, setsockopt(receiver, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on));
    RtspTestClient client(m_port);
    const RtspReply setup =
        client.Request("SETUP", Url("live/udp4k/trackID=0"),
                       "Transport: RTP/AVP;unicast;client_port=" + std::to_string(port) + "-" +
                           std::to_string(port + 1) + "\r\n");
    ASSERT_EQ(200, setup.status);
    ASSERT_EQ(
        200,
        client.Request("PLAY", Url("live/udp4k/"), "Session: " + SessionOf(setup) + "\r\n").status);
    std::atomic<std::size_t> reached{0};
    auto received =
        std::async(std::launch::async, [&] { return ReadArrivals(receiver, stream, reached); });
    // Each picture once the one before has arrived.
    Push(slot, stream, std::chrono::milliseconds(40), 0,
         [&](std::size_t i) { return reached >= i; });
    const std::vector<Arrival> arrivals = received.get();
    EXPECT_EQ(PEL_OK, HLS_RVH_StopPublish(slot));
    close(receiver);
    std::vector<std::vector<uint8_t>> packets;
    for (const Arrival& arrival : arrivals)
        packets.push_back(arrival.data);
    const ReceivedPictures pictures = SortPictures(stream, packets);
    EXPECT_EQ(0, pictures.broken) << pictures.brokenRuns;
    for (int key = 0; key < stream.frames; key += 25) {
        EXPECT_NE(pictures.whole.end(),
                  std::find(pictures.whole.begin(), pictures.whole.end(), key))
            << "key picture " << key;
    }
    EXPECT_LE(2 * MostBytesWithin(arrivals, kReadGap),
              static_cast<std::size_t>(DefaultReceiveBuffer()));
}

TEST_F(PellitonRtsp, PeersPipeliningDescribeWithoutReadingCostBoundedMemory)
{
    const RtpTestStream stream = PackVideo(TenSecondProgramStream(), 0x1234);
    Publish("live/flood", stream, nullptr);
    RtspTestClient client(m_port);
    ASSERT_EQ(200, client.Request("DESCRIBE", Url("live/flood")).status);
    const std::string request =
        "DESCRIBE " + Url("live/flood") + " RTSP/1.0\r\nCSeq: 2\r\nAccept: application/sdp\r\n\r\n";
    // Read on, one such peer grew the server by 730 MB.
    const long rise = testnet::FloodRise(
        [this] {
            return std::make_unique<testnet::LoopbackClient>(m_port, testnet::kFloodReceiveBuffer);
        },
        10, request, 100000);
    EXPECT_GE(rise, 0);
    EXPECT_LT(rise, 64 * 1024) << "KiB";
}
