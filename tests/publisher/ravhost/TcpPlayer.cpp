#include "TcpPlayer.h"

#include <map>
#include <vector>

#include "LoopbackClient.h"
#include "RavhostRtmpFixture.h"
#include "RtspTestClient.h"

namespace ravhosttest {

namespace {

// The RTP time stamp of a packet.
uint32_t RtpTime(const std::vector<uint8_t>& packet)
{
    return packet.size() < 8 ? 0
                             : static_cast<uint32_t>(packet[4]) << 24 | packet[5] << 16 |
                                   packet[6] << 8 | packet[7];
}

class RtspPlayer : public TcpPlayer {
public:
    RtspPlayer(int port, int receiveBuffer) : m_port(port), m_client(port, receiveBuffer) {}

    bool Start(const std::string& name) override
    {
        const std::string url = "rtsp://127.0.0.1:" + std::to_string(m_port) + "/live/" + name;
        const pellitonhost::RtspReply setup = m_client.Request(
            "SETUP", url + "/trackID=0", "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n");
        const std::string session =
            setup.Header("Session").substr(0, setup.Header("Session").find(';'));
        return setup.status == 200 &&
               m_client.Request("PLAY", url + "/", "Session: " + session + "\r\n").status == 200;
    }

    bool GetsEveryPicture(const TestStream& stream) override
    {
        // The packets as they were pushed, every one: the pictures they carry are whole.
        return Received() == Sent(stream);
    }

    Kept PicturesKept(const TestStream& stream) override
    {
        // A picture's packets share its time stamp: it came whole when all of them came.
        std::map<uint32_t, std::vector<std::vector<uint8_t>>> sent;
        for (std::vector<uint8_t>& packet : Sent(stream))
            sent[RtpTime(packet)].push_back(std::move(packet));
        std::map<uint32_t, std::vector<std::vector<uint8_t>>> received;
        for (std::vector<uint8_t>& packet : Received())
            received[RtpTime(packet)].push_back(std::move(packet));
        Kept kept;
        for (const auto& picture : received)
            ++(picture.second == sent[picture.first] ? kept.whole : kept.cut);
        return kept;
    }

    int Fd() const override { return m_client.fd(); }

private:
    std::vector<std::vector<uint8_t>> Received()
    {
        std::vector<std::vector<uint8_t>> received;
        for (;;) {
            pellitonhost::InterleavedPacket packet = m_client.ReadPacket(kReadBoundMs);
            if (packet.channel != 0)
                return received;
            received.push_back(std::move(packet.data));
        }
    }
    static std::vector<std::vector<uint8_t>> Sent(const TestStream& stream)
    {
        std::vector<std::vector<uint8_t>> sent;
        for (const Packet& packet : stream.packets) {
            if (packet.video)
                sent.push_back(packet.bytes);
        }
        return sent;
    }

    int m_port;
    pellitonhost::RtspTestClient m_client;
};

class RtmpPlayer : public TcpPlayer {
public:
    RtmpPlayer(int port, int receiveBuffer) : m_client(port, receiveBuffer) {}

    bool Start(const std::string& name) override
    {
        return RavhostRtmp::StartPlaying(m_client, name);
    }

    bool GetsEveryPicture(const TestStream& stream) override
    {
        // A tag is a whole picture; one a picture step (40 ms) after the other: none is missing.
        const std::vector<VideoTag> tags = RavhostRtmp::ReadPictures(m_client);
        bool everyStep = true;
        for (std::size_t i = 1; i < tags.size(); ++i)
            everyStep = everyStep && tags[i].timestamp - tags[i - 1].timestamp == 40;
        return everyStep && tags.size() == static_cast<std::size_t>(stream.videoFrames);
    }

    Kept PicturesKept(const TestStream&) override
    {
        // A tag is a whole picture: the chunk stream cannot carry part of one.
        Kept kept;
        kept.whole = static_cast<int>(RavhostRtmp::ReadPictures(m_client).size());
        return kept;
    }

    int Fd() const override { return m_client.fd(); }

private:
    testnet::LoopbackClient m_client;
};

}  // namespace

std::unique_ptr<TcpPlayer> TcpPlayer::Make(int32_t type, const RvhServerConfig& config,
                                           int receiveBuffer)
{
    if (type == RVH_PUBLISH_RTSP)
        return std::make_unique<RtspPlayer>(config.rtspPort, receiveBuffer);
    return std::make_unique<RtmpPlayer>(config.rtmpPort, receiveBuffer);
}

}  // namespace ravhosttest
