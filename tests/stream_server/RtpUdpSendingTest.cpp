// The UDP tracks' sending, on the publish's own thread, through a socket stand-in that the test
// can make full or hold: the host's delivery never waits for it, a track whose socket is full
// loses whole pictures up to the next key picture while another track loses none, a key picture
// of 300 KB or 1 MB that meets a nearly full queue goes whole or not at all, a track whose oldest
// picture waits past the stall bound gives up its queued pictures (and their charge) but not the
// one on its way, what the tracks hold counts once on the listener's account and within its
// bound, and a BYE follows the media still queued for a track that has gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <mutex>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "WaitUntil.h"
#include "media/rtp/RtpPacket.h"
#include "proto/RtpFanout.h"

namespace pelliton {
namespace {

constexpr int kPacketsPerPicture = 10;
constexpr std::size_t kPacketBytes = 1400;
constexpr uint32_t kPictureTicks = 3600;
constexpr int64_t kPictureBytes = kPacketsPerPicture * kPacketBytes;
// What a track may have queued: about a second of a 4 Mbit/s stream.
constexpr int64_t kTrackQueueBytes = 512 * 1024;

// A listener's account of `bound` bytes (0: none) whose connections queue kTrackQueueBytes and
// stall after `pictureWaitMillis`.
std::shared_ptr<OutputBudget> TrackAccount(int64_t bound = 0, int64_t pictureWaitMillis = 60000)
{
    auto account = std::make_shared<OutputBudget>(bound);
    account->SetRule(OutputRule{kTrackQueueBytes, pictureWaitMillis});
    return account;
}

class UdpSending : public ::testing::Test {
protected:
    // The queues' rules as if the sockets took media at once unless a pace is given.
    explicit UdpSending(uint64_t pace = std::numeric_limits<uint32_t>::max(),
                        std::shared_ptr<OutputBudget> account = nullptr,
                        RtcpSenderClock::NowFn now = nullptr)
        : m_fanout([](const std::vector<RVH_SessionId>&, const uint8_t*, std::size_t,
                      const PictureGate::Unit&) {},
                   [this](RtspClient& track, const RtpUnit& unit, std::size_t packet) {
                       return Send(track, unit, packet);
                   },
                   std::move(now), pace, account != nullptr ? account : TrackAccount())
    {
        m_fanout.SetVideo(NalFormat::H264, VideoParameterSets{});
    }

    // The player's track, which the fan-out owns.
    RtspClient* AddPlayer(RVH_SessionId connection)
    {
        auto client = std::make_unique<RtspClient>();
        client->connection = connection;
        client->sessionId = "S" + std::to_string(connection);
        client->state = RTSP_CLIENT_PLAYING;
        client->socket = std::make_unique<UdpRtpSocket>();  // never opened: the stand-in sends
        RtspClient* track = client.get();
        EXPECT_TRUE(m_fanout.Put(std::move(client)));
        return track;
    }

    bool IsKey(int index) const { return index % m_keyInterval == 0; }

    // How many packets picture `index` has: the key pictures after the first may be large.
    int PacketsOf(int index) const
    {
        return IsKey(index) && index > 0 && m_keyPackets > 0 ? m_keyPackets : kPacketsPerPicture;
    }

    // Picture `index` in packets of 1400 bytes.
    void DeliverPicture(int index)
    {
        const int packets = PacketsOf(index);
        for (int i = 0; i < packets; ++i) {
            std::vector<uint8_t> packet;
            media::AppendRtpHeader(packet, 96, i == packets - 1, m_sequence++,
                                   static_cast<uint32_t>(index) * kPictureTicks, 7);
            packet.push_back(IsKey(index) ? 0x65 : 0x41);
            packet.resize(kPacketBytes, 0xAB);
            m_fanout.Deliver(packet.data(), packet.size(), 96, 0);
        }
        m_delivered += static_cast<std::size_t>(packets);
    }

    void SetFull(RVH_SessionId connection, bool full)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_full[connection] = full;
    }

    // The player's port closes: its host refuses every packet from now on.
    void SetRefused(RVH_SessionId connection)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_refused[connection] = true;
    }

    int Refusals(RVH_SessionId connection)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_refusals[connection];
    }

    void SetHeld(bool held)
    {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_held = held;
        }
        m_changed.notify_all();
    }

    std::vector<std::vector<uint8_t>> Sent(RVH_SessionId connection)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_sent[connection];
    }

    bool WaitForPackets(RVH_SessionId connection, std::size_t count)
    {
        return testnet::WaitUntil(
            [&] {
                std::lock_guard<std::mutex> guard(m_mutex);
                return m_sent[connection].size() >= count;
            },
            std::chrono::seconds(30));
    }

    // Delivers pictures [from, to), each once the track `paced` has taken the one before: the
    // host never runs more than a picture ahead of that track.
    bool DeliverPacedBy(RVH_SessionId paced, int from, int to)
    {
        for (int index = from; index < to; ++index) {
            DeliverPicture(index);
            if (!WaitForPackets(paced, m_delivered))
                return false;
        }
        return true;
    }

    // The index of the picture a video packet carries; -1 for any other packet.
    static int PictureOf(const std::vector<uint8_t>& packet)
    {
        media::RtpPacket rtp;
        if (!media::ParseRtpPacket(packet.data(), packet.size(), rtp) || rtp.payloadType != 96)
            return -1;
        return static_cast<int>(rtp.timestamp / kPictureTicks);
    }

    // Waits until the track has every packet of picture `index`, without judging the pictures
    // before it: a picture still being sent is not a broken one.
    bool WaitForWholePicture(RVH_SessionId connection, int index)
    {
        return testnet::WaitUntil(
            [&] {
                const auto sent = Sent(connection);
                return std::count_if(sent.begin(), sent.end(), [&](const auto& packet) {
                           return PictureOf(packet) == index;
                       }) == PacketsOf(index);
            },
            std::chrono::seconds(30));
    }

    // The pictures the track received, by index, each checked whole and in order; a picture
    // after a lost one must be a key picture.
    std::vector<int> WholePictures(RVH_SessionId connection)
    {
        std::vector<int> pictures;
        int packetsOfPicture = 0;
        for (const auto& packet : Sent(connection)) {
            const int index = PictureOf(packet);
            if (index < 0)
                continue;
            if (pictures.empty() || pictures.back() != index) {
                EXPECT_TRUE(pictures.empty() || packetsOfPicture == PacketsOf(pictures.back()))
                    << "picture " << pictures.back() << " broken";
                if (!pictures.empty() && index != pictures.back() + 1) {
                    EXPECT_TRUE(IsKey(index)) << "picture " << index << " after a loss";
                }
                EXPECT_TRUE(pictures.empty() || index > pictures.back());
                pictures.push_back(index);
                packetsOfPicture = 0;
            }
            ++packetsOfPicture;
        }
        EXPECT_TRUE(pictures.empty() || packetsOfPicture == PacketsOf(pictures.back()))
            << "picture " << pictures.back() << " broken";
        return pictures;
    }

    int m_keyInterval = 20;       // pictures
    int m_keyPackets = 0;         // of the key pictures after the first; 0: as any picture
    std::size_t m_delivered = 0;  // video packets delivered

private:
    UdpSend Send(RtspClient& track, const RtpUnit& unit, std::size_t packet)
    {
        std::unique_lock<std::mutex> guard(m_mutex);
        m_changed.wait(guard, [&] { return !m_held; });
        if (m_full[track.connection])
            return UdpSend::FULL;
        if (m_refused[track.connection]) {
            ++m_refusals[track.connection];
            return UdpSend::REFUSED;
        }
        m_sent[track.connection].emplace_back(unit.Packet(packet),
                                              unit.Packet(packet) + unit.PacketSize(packet));
        return UdpSend::SENT;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    std::map<RVH_SessionId, bool> m_full;
    std::map<RVH_SessionId, bool> m_refused;
    std::map<RVH_SessionId, int> m_refusals;
    std::map<RVH_SessionId, std::vector<std::vector<uint8_t>>> m_sent;
    uint16_t m_sequence = 1;

protected:
    // Last: it goes first, and its sending thread with it, before the socket stand-in's state.
    RtpFanout m_fanout;
};

TEST_F(UdpSending, TheHostNeverWaitsForTheSendingAndAByeFollowsTheQueuedMedia)
{
    AddPlayer(1);
    SetHeld(true);  // every send stalls, as a machine that cannot keep up
    auto host = std::async(std::launch::async, [&] {
        for (int index = 0; index < 100; ++index)
            DeliverPicture(index);
    });
    ASSERT_EQ(std::future_status::ready, host.wait_for(std::chrono::seconds(30)))
        << "the host waited for the sending";

    // The publish ends while the media waits: the track goes, its media and BYE still leave.
    m_fanout.SayBye();
    m_fanout.RemoveAll();
    SetHeld(false);
    ASSERT_TRUE(testnet::WaitUntil(
        [&] {
            const auto sent = Sent(1);
            return !sent.empty() && sent.back().size() == 16 && sent.back()[9] == 203;
        },
        std::chrono::seconds(30)));
    const std::vector<int> pictures = WholePictures(1);
    ASSERT_FALSE(pictures.empty());
    EXPECT_EQ(0, pictures.front());
    EXPECT_LT(pictures.size(), 100u) << "a second of queue holds fewer than 100 pictures";
}

TEST_F(UdpSending, AFullSocketLosesWholePicturesUpToAKeyPictureAndHoldsNoOtherTrack)
{
    AddPlayer(1);
    AddPlayer(2);
    SetFull(2, true);
    ASSERT_TRUE(DeliverPacedBy(1, 0, 80));

    // Its socket takes packets again: first what waited in its queue, the pictures that fitted.
    SetFull(2, false);
    // The pictures its queue holds behind the start report on its way.
    const auto queued = static_cast<std::size_t>(kTrackQueueBytes / kPictureBytes);
    ASSERT_TRUE(WaitForPackets(2, queued * kPacketsPerPicture));
    ASSERT_TRUE(DeliverPacedBy(1, 80, 120));
    ASSERT_TRUE(WaitForWholePicture(2, 119));

    EXPECT_EQ(120u, WholePictures(1).size());
    const std::vector<int> late = WholePictures(2);
    ASSERT_GE(late.size(), queued);
    EXPECT_EQ(static_cast<int>(queued) - 1, late[queued - 1]);
    // Then the key picture that came with room for it at the latest, and all after it.
    EXPECT_NE(late.end(), std::find(late.begin(), late.end(), 100));
}

// A player whose port closes (its host answers with port unreachable) has gone: its track
// takes nothing more, holds nothing and leaves the publish, while the other plays on.
TEST_F(UdpSending, ATrackWhosePortRefusesItsMediaLeavesThePublish)
{
    AddPlayer(1);
    AddPlayer(2);
    ASSERT_TRUE(DeliverPacedBy(2, 0, 10));
    SetRefused(2);
    ASSERT_TRUE(DeliverPacedBy(1, 10, 15));
    ASSERT_TRUE(testnet::WaitUntil([&] { return Refusals(2) > 0; }, std::chrono::seconds(30)));
    ASSERT_TRUE(DeliverPacedBy(1, 15, 60));
    EXPECT_EQ(0, m_fanout.CountConnection(2));
    EXPECT_EQ(1, Refusals(2)) << "media went on to a port that refused it";
    EXPECT_EQ(60u, WholePictures(1).size());
    EXPECT_EQ(1, m_fanout.CountConnection(1));
}

// However many players set up UDP tracks, one publish sends to a bounded number of them, and to
// fewer from one address; a repeated SETUP of a track held replaces it past the bounds too.
TEST_F(UdpSending, APublishTakesBoundedUdpTracksInAllAndFromOneAddress)
{
    const auto track = [](RVH_SessionId connection, const std::string& address) {
        auto client = std::make_unique<RtspClient>();
        client->connection = connection;
        client->sessionId = "S" + std::to_string(connection);
        client->address = address;
        client->socket = std::make_unique<UdpRtpSocket>();
        return client;
    };
    int fromOne = 0;
    for (RVH_SessionId connection = 1; connection <= 20; ++connection)
        fromOne += m_fanout.Put(track(connection, "10.0.0.1")) ? 1 : 0;
    EXPECT_EQ(RtpFanout::kMaxUdpTracksPerAddress, fromOne);
    EXPECT_TRUE(m_fanout.Put(track(1, "10.0.0.1"))) << "a repeated SETUP";
    int inAll = fromOne;
    for (RVH_SessionId connection = 100; connection < 400; ++connection)
        inAll += m_fanout.Put(track(connection, "10.1." + std::to_string(connection / 250) + "." +
                                                    std::to_string(connection % 250)))
                     ? 1
                     : 0;
    EXPECT_EQ(RtpFanout::kMaxUdpTracks, inAll);
    m_fanout.RemoveAll();
}

// The fan-out's clock, which the test moves.
struct TestClock {
    std::atomic<int64_t> m_millis{0};
    RtcpSenderClock::Instant Now() const
    {
        return {std::chrono::steady_clock::time_point(std::chrono::seconds(1000) +
                                                      std::chrono::milliseconds(m_millis)),
                std::chrono::system_clock::now()};
    }
};

class ClockedUdpSending : protected TestClock, public UdpSending {
protected:
    ClockedUdpSending()
        : UdpSending(std::numeric_limits<uint32_t>::max(), nullptr, [this] { return Now(); })
    {
    }
};

// A UDP player lives on while it speaks, by a request naming its session or by anything it sends
// to its ports (its reports); one that says nothing for the session timeout has gone.
TEST_F(ClockedUdpSending, AUdpPlayerNotHeardFromWithinTheSessionTimeoutLeaves)
{
    AddPlayer(1);
    AddPlayer(2);
    RtspClient* reporting = AddPlayer(3);
    int picture = 0;
    for (int seconds = 10; seconds <= 70; seconds += 10) {
        m_millis = seconds * 1000;
        if (seconds % 20 == 0) {
            m_fanout.Touch(1, "S1");
            reporting->heard = true;
        }
        ASSERT_TRUE(DeliverPacedBy(1, picture, picture + 1));
        ++picture;
        EXPECT_EQ(seconds <= kRtspSessionTimeoutSeconds ? 1 : 0, m_fanout.CountConnection(2))
            << seconds;
    }
    EXPECT_EQ(1, m_fanout.CountConnection(1));
    EXPECT_EQ(1, m_fanout.CountConnection(3));
}

// What a player sends to its pair of ports is heard; nothing else is.
TEST(UdpRtpSocketSends, WhatThePlayerSendsToItsPortsIsHeard)
{
    int peer[2];
    int ports[2];
    for (int i = 0; i < 2; ++i) {
        peer[i] = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ASSERT_EQ(0, bind(peer[i], reinterpret_cast<sockaddr*>(&address), sizeof address));
        ASSERT_EQ(0, getsockname(peer[i], reinterpret_cast<sockaddr*>(&address), &length));
        ports[i] = ntohs(address.sin_port);
    }
    UdpRtpSocket track;
    ASSERT_TRUE(track.Open("127.0.0.1", "127.0.0.1", ports[0], ports[1]));
    EXPECT_FALSE(track.Heard());
    // A receiver report from the player's RTCP port to the pair's.
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    server.sin_port = htons(static_cast<uint16_t>(track.localPort() + 1));
    const uint8_t report[8] = {0x80, 201, 0, 1};
    ASSERT_EQ(8, sendto(peer[1], report, sizeof report, 0, reinterpret_cast<sockaddr*>(&server),
                        sizeof server));
    EXPECT_TRUE(testnet::WaitUntil([&] { return track.Heard(); }, std::chrono::seconds(30)));
    EXPECT_FALSE(track.Heard()) << "heard once only";
    for (int fd : peer)
        close(fd);
}

// The socket tells a closed port from a full buffer: once the peer's host has refused a packet,
// the next send says so.
TEST(UdpRtpSocketSends, APortWithNothingListeningIsRefused)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address));
    ASSERT_EQ(0, getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length));
    const int port = ntohs(address.sin_port);
    close(fd);
    UdpRtpSocket track;
    ASSERT_TRUE(track.Open("127.0.0.1", "127.0.0.1", port, port + 1));
    const uint8_t packet[100] = {0x80, 96};
    EXPECT_TRUE(
        testnet::WaitUntil([&] { return track.Send(packet, sizeof packet) == UdpSend::REFUSED; },
                           std::chrono::seconds(30)));
}

constexpr int64_t kBound = 256 * 1024;

// The listener's account, made before the fan-out that shares it.
struct ListenerAccount {
    std::shared_ptr<OutputBudget> m_account = TrackAccount(kBound);
};

class CountedUdpSending : protected TestClock, protected ListenerAccount, public UdpSending {
protected:
    CountedUdpSending()
        : UdpSending(std::numeric_limits<uint32_t>::max(), m_account, [this] { return Now(); })
    {
    }

    // The full tracks take pictures at once, then have a picture unsent for longer than a player
    // that keeps up leaves one: from then on they take only what the account has room for.
    bool DeliverPastTheAccount(int to)
    {
        if (!DeliverPacedBy(1, 0, 5))
            return false;
        m_millis = 1500;
        return DeliverPacedBy(1, 5, to);
    }
};

TEST_F(CountedUdpSending, FullSocketsHoldTheirQueuesOnTheListenersAccountWithinItsBound)
{
    const std::shared_ptr<OutputBudget> account = m_account;
    AddPlayer(1);
    AddPlayer(2);
    AddPlayer(3);
    SetFull(2, true);
    SetFull(3, true);
    ASSERT_TRUE(DeliverPastTheAccount(80));

    // The two full tracks hold the same pictures: counted once, and no more than the bound
    // lets them, while the track that keeps up takes every picture past it (the one it takes,
    // and at most the one before still on its way).
    EXPECT_GT(account->Highest(), kBound / 2);
    EXPECT_LE(account->Highest(), kBound + 2 * kPictureBytes);
    EXPECT_EQ(80u, WholePictures(1).size());

    SetFull(2, false);
    SetFull(3, false);
    m_fanout.SayBye();
    m_fanout.RemoveAll();
    EXPECT_TRUE(testnet::WaitUntil([&] { return account->Held() == 0; }, std::chrono::seconds(30)))
        << account->Held();
}

// A track that keeps up, whose picture is still going out when the next one comes (a large key
// picture paced over its frame interval, a sending thread that has not yet run), takes the next
// one past the listener's bound too: only a track with a picture unsent for over a second waits
// for room.
TEST_F(CountedUdpSending, ATrackStillSendingAPictureTakesTheNextPastTheBound)
{
    AddPlayer(1);
    AddPlayer(2);
    SetFull(2, true);
    ASSERT_TRUE(DeliverPastTheAccount(40));
    ASSERT_GT(m_account->Held() + kPictureBytes, kBound);

    // Picture 41 stays on its way while 42 comes.
    SetHeld(true);
    DeliverPicture(40);
    DeliverPicture(41);
    DeliverPicture(42);
    SetHeld(false);
    ASSERT_TRUE(WaitForWholePicture(1, 42));
    const std::vector<int> pictures = WholePictures(1);
    EXPECT_EQ(43u, pictures.size()) << "the track that keeps up lost pictures";
    m_fanout.RemoveAll();
}

// A track whose socket fills as picture `fullFrom` goes on its way, while it and three more come
// and then, past the stall bound, the pictures up to the next key picture and five from it.
struct StallRow {
    const char* name;
    int fullFrom;
    int keyPackets;  // of the key pictures after the first; 0: as any picture
};

// The listener's account, whose connections stall after two seconds, made before the fan-out.
struct StallingAccount {
    std::shared_ptr<OutputBudget> m_account = TrackAccount(0, 2000);
};

class StalledUdpTracks : protected TestClock,
                         protected StallingAccount,
                         public UdpSending,
                         public ::testing::WithParamInterface<StallRow> {
protected:
    StalledUdpTracks()
        : UdpSending(std::numeric_limits<uint32_t>::max(), m_account, [this] { return Now(); })
    {
    }
};

TEST_P(StalledUdpTracks, AStalledTrackGivesUpItsQueuedPicturesAndTheirChargeAndWaitsForAKey)
{
    const StallRow& row = GetParam();
    m_keyInterval = 10;
    m_keyPackets = row.keyPackets;
    AddPlayer(1);
    AddPlayer(2);
    ASSERT_TRUE(DeliverPacedBy(1, 0, row.fullFrom));
    ASSERT_TRUE(WaitForWholePicture(2, row.fullFrom - 1));
    SetFull(2, true);
    ASSERT_TRUE(DeliverPacedBy(1, row.fullFrom, row.fullFrom + 4));
    // The picture that finds the oldest queued one waiting past the bound is no key picture:
    // the track gives up what it queued and takes nothing up to the next key picture.
    m_millis = 2100;
    const int key = ((row.fullFrom + 4) / m_keyInterval + 1) * m_keyInterval;
    ASSERT_TRUE(DeliverPacedBy(1, row.fullFrom + 4, key));
    // What is left on the account is the picture on its way, whole, and a report or two.
    const int64_t onItsWay = PacketsOf(row.fullFrom) * static_cast<int64_t>(kPacketBytes);
    EXPECT_TRUE(testnet::WaitUntil([&] { return m_account->Held() < onItsWay + 1000; },
                                   std::chrono::seconds(30)))
        << m_account->Held() << " held of " << onItsWay << " on its way";
    ASSERT_TRUE(DeliverPacedBy(1, key, key + 5));
    SetFull(2, false);
    ASSERT_TRUE(WaitForWholePicture(2, key + 4));

    EXPECT_EQ(static_cast<std::size_t>(key + 5), WholePictures(1).size());
    std::vector<int> expected;
    for (int index = 0; index < key + 5; ++index) {
        if (index <= row.fullFrom || index >= key)
            expected.push_back(index);
    }
    EXPECT_EQ(expected, WholePictures(2));
    m_fanout.RemoveAll();
    EXPECT_TRUE(
        testnet::WaitUntil([&] { return m_account->Held() == 0; }, std::chrono::seconds(30)))
        << m_account->Held();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StalledUdpTracks,
    ::testing::Values(
        // An ordinary picture is on its way when the socket fills.
        StallRow{"PicturesBehindTheOneOnItsWay", 5, 0},
        // A 350 KB key picture is on its way in two parts: its second part still follows.
        StallRow{"TheRestOfALargeKeyPictureOnItsWay", 10, 250}),
    [](const auto& info) { return std::string(info.param.name); });

// A camera's key pictures of this size, between ordinary pictures of 14 KB.
struct LargeKeyRow {
    const char* name;
    std::size_t keyBytes;
};

class LargeKeyPictures : public UdpSending, public ::testing::WithParamInterface<LargeKeyRow> {};

TEST_P(LargeKeyPictures, ANearlyFullQueueTakesALargeKeyPictureWholeOrNotAtAll)
{
    m_keyPackets = static_cast<int>((GetParam().keyBytes + kPacketBytes - 1) / kPacketBytes);
    // The 16 pictures behind the one on its way before the second key picture fill the queue of a
    // track that sends nothing to 224 000 bytes: the large picture's first part still fits, its
    // whole does not.
    m_keyInterval = 17;
    AddPlayer(1);
    AddPlayer(2);
    SetFull(2, true);
    ASSERT_TRUE(DeliverPacedBy(1, 0, 40));
    SetFull(2, false);
    ASSERT_TRUE(DeliverPacedBy(1, 40, 53));
    ASSERT_TRUE(WaitForWholePicture(2, 52));

    EXPECT_EQ(53u, WholePictures(1).size());
    // Whole pictures only (checked as they are listed): the large one that came with room for
    // its start, then nothing up to the key picture after the queue was sent.
    const std::vector<int> late = WholePictures(2);
    ASSERT_EQ(20u, late.size());
    EXPECT_EQ(17, late[17]);
    EXPECT_EQ(51, late[18]);
}

// Tracks paced at 2 MB/s, whose queues hold 2 MiB: a 1 MB key picture takes half a second to
// leave.
class PacedUdpSending : public UdpSending {
protected:
    PacedUdpSending() : UdpSending(2 * 1000 * 1000, PacedAccount()) {}

    static std::shared_ptr<OutputBudget> PacedAccount()
    {
        auto account = std::make_shared<OutputBudget>();
        account->SetRule(OutputRule{2 * 1024 * 1024, 60000});
        return account;
    }
};

TEST_F(PacedUdpSending, ATrackThatKeepsItsPaceTakesThePicturesBehindALargeKeyPicture)
{
    m_keyPackets = static_cast<int>(1024 * 1024 / kPacketBytes);
    m_keyInterval = 17;
    AddPlayer(1);
    AddPlayer(2);
    SetFull(2, true);
    // Beside a track whose socket is full, the track sends all it has: it keeps its pace.
    ASSERT_TRUE(DeliverPacedBy(1, 0, 17));
    // The large key picture and the pictures behind it come at once, far faster than the pace.
    for (int index = 17; index < 30; ++index)
        DeliverPicture(index);
    ASSERT_TRUE(WaitForWholePicture(1, 29));
    EXPECT_EQ(30u, WholePictures(1).size());
}

INSTANTIATE_TEST_SUITE_P(Rows, LargeKeyPictures,
                         ::testing::Values(LargeKeyRow{"Key300KB", 300 * 1000},
                                           LargeKeyRow{"Key1MB", 1024 * 1024}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pelliton
