/*
 * Hosts one RTSP server inside the process through the module's C interface and connects loopback
 * clients to it. Start picks the port that Play later dials, so it must succeed first; Publish
 * then yields the slot that Push feeds and ends. Push blocks for the length of the stream, so
 * players join from another thread meanwhile. Each player owns its socket, and either a thread
 * empties it or the bytes are left to fill the kernel's buffers.
 */
#include "ModuleRtspHost.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "PellitonHostKit.h"
#include "RtspRequests.h"

namespace neverreaders {

namespace {

// What a player that never reads keeps in its kernel.
constexpr int kSmallReceiveBuffer = 64 * 1024;

class TcpPlayer : public ModuleRtspHost::Player {
public:
    TcpPlayer(int fd, bool reading) : m_fd(fd)
    {
        // Started in the body, once m_stop and the other members are initialised, since Drain
        // reads them at once.
        if (reading)
            m_reader = std::thread([this] { Drain(); });
    }
    ~TcpPlayer() override
    {
        m_stop = true;
        // Wakes a reader blocked in recv, which m_stop alone could not do. The descriptor is
        // closed only after the join, so the reader never calls recv on a number already reused.
        shutdown(m_fd, SHUT_RDWR);
        if (m_reader.joinable())
            m_reader.join();
        close(m_fd);
    }

private:
    void Drain()
    {
        char bytes[64 * 1024];
        while (!m_stop && recv(m_fd, bytes, sizeof bytes, 0) > 0) {
        }
    }

    int m_fd;
    std::atomic<bool> m_stop{false};
    std::thread m_reader;
};

// DESCRIBE, SETUP of the video over interleaved TCP and PLAY: whether the server plays.
bool AskToPlay(int fd, const std::string& url)
{
    const std::string describe = bench::RtspExchange(
        fd, "DESCRIBE " + url + " RTSP/1.0\r\nCSeq: 1\r\nAccept: application/sdp\r\n\r\n");
    if (describe.empty())
        return false;
    const std::string setup = bench::RtspExchange(
        fd, "SETUP " + bench::RtspTrackUrl(url, describe) +
                " RTSP/1.0\r\nCSeq: 2\r\nTransport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n\r\n");
    // PLAY must carry the session that SETUP's reply assigned; a refused SETUP shows up here as an
    // empty field.
    const std::string session = bench::RtspField(setup, "Session:");
    if (session.empty())
        return false;
    const std::string play = bench::RtspExchange(
        fd, "PLAY " + url + " RTSP/1.0\r\nCSeq: 3\r\nSession: " + session + "\r\n\r\n");
    return play.find(" 200 ") != std::string::npos;
}

}  // namespace

bool ModuleRtspHost::Start()
{
    m_port = pellitonhost::FreeTcpPort();
    return HLS_RVH_Create(PEL_SERVER_RTSP, m_port) == PEL_OK && HLS_RVH_Start(4) == PEL_OK;
}

void ModuleRtspHost::Stop()
{
    HLS_RVH_Stop();
    HLS_RVH_Destory();
}

int32_t ModuleRtspHost::Publish(const std::string& name, const pellitonhost::RtpTestStream& stream)
{
    const MediaHeader header(MAGIC_MEDIA_HEADER, MEDIA_HEADER_VERSION, 0, SYSTEM_RTP, VIDEO_H264, 0,
                             0, 0, 0, 0);
    const PelPublishInfo info = pellitonhost::PublishInfo(header, name);
    const int32_t slot = HLS_RVH_CreatePublish(&info);
    if (slot < 0)
        return -1;
    RtspMediaDesc desc{};
    desc.videoCodec = VIDEO_H264;
    desc.videoPayloadType = 96;
    // These point into the stream's own buffers, so the stream must stay alive through the
    // SetPublishParam call.
    desc.sps = stream.sps.data();
    desc.spsLength = static_cast<int32_t>(stream.sps.size());
    desc.pps = stream.pps.data();
    desc.ppsLength = static_cast<int32_t>(stream.pps.size());
    if (HLS_RVH_SetPublishParam(slot, 2, &desc, sizeof desc) != PEL_OK ||
        HLS_RVH_StartPublish(slot) != PEL_OK) {
        HLS_RVH_DestoryPublish(slot);
        return -1;
    }
    return slot;
}

bool ModuleRtspHost::Push(int32_t slot, const pellitonhost::RtpTestStream& stream)
{
    bool ok = true;
    auto due = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < stream.packets.size(); ++i) {
        if (stream.frameStart[i]) {
            // Advances from the previous due time, not from now, so delays don't add up: if a
            // frame takes 10 ms to push, the next sleep is about 30 ms.
            due += std::chrono::milliseconds(40);
            std::this_thread::sleep_until(due);
        }
        // The call stands before ok, so packets keep flowing after a failure, which still reaches
        // the result.
        ok = HLS_RVH_InputData(slot, 0, stream.packets[i].data(),
                               static_cast<int32_t>(stream.packets[i].size())) == PEL_OK &&
             ok;
    }
    return HLS_RVH_StopPublish(slot) == PEL_OK && ok;
}

std::unique_ptr<ModuleRtspHost::Player> ModuleRtspHost::Play(const std::string& name,
                                                             bool reading) const
{
    const int fd = bench::ConnectTcp("127.0.0.1", m_port);
    if (fd < 0)
        return nullptr;
    if (!reading)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kSmallReceiveBuffer, sizeof kSmallReceiveBuffer);
    if (!AskToPlay(fd, "rtsp://127.0.0.1:" + std::to_string(m_port) + "/" + name)) {
        close(fd);
        return nullptr;
    }
    // From here the player owns the socket and closes it; the refusal path above closes it itself.
    return std::make_unique<TcpPlayer>(fd, reading);
}

}  // namespace neverreaders
