/*
 * Receives one RTP stream and its RTCP, either over a pair of UDP sockets or over two interleaved
 * channels of the RTSP connection. Prepare picks the transport, TransportRequest words it for the
 * server, and Start takes the server's answer, so they are called in that order. Both transports
 * lead to OnRtpBytes and OnRtcpBytes, which feed the RTCP statistics before the caller's handlers
 * run. From Start until Stop, a task that schedules itself again sends a receiver report at a
 * fixed interval.
 */
#include "rtspcore/RtpReceiver.h"

#include <random>

#include "rtspcore/RtspClientCore.h"

namespace rtspcore {

namespace {

// Larger than the biggest UDP payload, so no datagram is cut short.
constexpr size_t kMaxDatagram = 65536;
constexpr int64_t kReportIntervalUs = 5000000;

uint32_t RandomSsrc()
{
    std::random_device rd;
    return (static_cast<uint32_t>(rd()) << 16) ^ static_cast<uint32_t>(rd());
}

}  // namespace

RtpReceiver::RtpReceiver(EventLoop& loop, RtspClientCore& client, int clockRate)
    : m_loop(loop), m_client(client), m_rtcp(RandomSsrc(), clockRate)
{
}

RtpReceiver::~RtpReceiver()
{
    Stop();
}

// A repeated call drops the earlier UDP sockets first. In interleaved mode RTCP takes the channel
// after RTP, so RTP channel 2 asks for the pair 2 and 3.
bool RtpReceiver::Prepare(bool interleaved, int rtpChannel)
{
    m_interleaved = interleaved;
    m_udp.reset();
    if (interleaved) {
        m_rtpChannel = rtpChannel;
        m_rtcpChannel = rtpChannel + 1;
        return true;
    }
    m_udp = std::make_unique<UdpChannel>();
    // The address is numeric text, and a colon occurs in IPv6 addresses but not in IPv4 ones, so
    // it decides the socket family.
    const bool ipv6 = m_client.ServerAddress().find(':') != std::string::npos;
    return m_udp->Open(ipv6);
}

void RtpReceiver::GrowReceiveBuffer(int bytes)
{
    if (m_udp) {
        m_udp->GrowReceiveBuffer(bytes);
    }
}

std::string RtpReceiver::TransportRequest() const
{
    return m_interleaved ? TransportHeader::InterleavedRequest(m_rtpChannel)
                         : TransportHeader::UdpRequest(ClientPort());
}

bool RtpReceiver::Start(const TransportAnswer& answer, PacketHandler onRtp,
                        std::function<void()> onBye)
{
    m_onRtp = std::move(onRtp);
    m_onBye = std::move(onBye);
    if (answer.hasSsrc) {
        m_rtcp.SetSenderSsrc(answer.ssrc);
    }
    if (m_interleaved) {
        if (answer.rtpChannel >= 0) {
            m_rtpChannel = answer.rtpChannel;
            // The server may choose other channels than those asked for. With an answer of RTP
            // channel 4 and no RTCP channel, RTCP is taken to be on 5.
            m_rtcpChannel = answer.rtcpChannel >= 0 ? answer.rtcpChannel : answer.rtpChannel + 1;
        }
        m_client.SetInterleavedReceiver(m_rtpChannel,
                                        [this](const uint8_t* d, size_t n) { OnRtpBytes(d, n); });
        m_client.SetInterleavedReceiver(m_rtcpChannel,
                                        [this](const uint8_t* d, size_t n) { OnRtcpBytes(d, n); });
    } else {
        // RFC 2326 12.39: the sender is the source parameter when given, else the server itself.
        const std::string sender = answer.source.empty() ? m_client.ServerAddress() : answer.source;
        if (!m_udp || !m_udp->ConnectTo(sender, answer.serverRtpPort, answer.serverRtcpPort)) {
            return false;
        }
        m_buffer.reset(new uint8_t[kMaxDatagram]);
        // The readers capture this, so Stop has to remove them before the object goes away; the
        // destructor sees to that.
        m_loop.SetReader(m_udp->RtpFd(), [this] { ReadUdp(m_udp->RtpFd(), false); });
        m_loop.SetReader(m_udp->RtcpFd(), [this] { ReadUdp(m_udp->RtcpFd(), true); });
    }
    m_started = true;
    ScheduleReport();
    return true;
}

void RtpReceiver::Stop()
{
    if (!m_started) {
        return;
    }
    // Cleared first: a handler may call Stop from inside ReadUdp or DrainUdpRtp, and their loops
    // test this flag before touching the socket again.
    m_started = false;
    m_loop.UnscheduleDelayedTask(m_reportTask);
    if (m_interleaved) {
        m_client.SetInterleavedReceiver(m_rtpChannel, nullptr);
        m_client.SetInterleavedReceiver(m_rtcpChannel, nullptr);
    } else if (m_udp) {
        m_loop.RemoveReader(m_udp->RtpFd());
        m_loop.RemoveReader(m_udp->RtcpFd());
    }
    m_onRtp = nullptr;
    m_onBye = nullptr;
    m_onReport = nullptr;
}

void RtpReceiver::ReadUdp(int fd, bool rtcp)
{
    // A bounded batch per wake-up keeps one busy socket from starving the others.
    for (int i = 0; i < 64 && m_started; ++i) {
        const long n = m_udp->Receive(fd, m_buffer.get(), kMaxDatagram);
        if (n == UdpChannel::kSkipped) {
            continue;
        }
        // Zero or a negative result other than kSkipped ends the batch; a skipped datagram still
        // uses up one of the 64 turns.
        if (n <= 0) {
            return;
        }
        if (rtcp) {
            OnRtcpBytes(m_buffer.get(), static_cast<size_t>(n));
        } else {
            OnRtpBytes(m_buffer.get(), static_cast<size_t>(n));
        }
    }
}

void RtpReceiver::OnRtpBytes(const uint8_t* data, size_t size)
{
    m_rtcp.OnRtp(data, size, m_loop.PassTimeUs());
    if (m_onRtp) {
        m_onRtp(data, size);
    }
}

void RtpReceiver::OnRtcpBytes(const uint8_t* data, size_t size)
{
    // The count before and after shows whether this packet carried a sender report, so m_onReport
    // runs just for packets that bring a new sender clock.
    const uint32_t reports = m_rtcp.SenderReports();
    const bool bye = m_rtcp.OnRtcp(data, size, m_loop.PassTimeUs());
    if (m_rtcp.SenderReports() != reports && m_onReport) {
        m_onReport(m_rtcp.LastSenderClock());
    }
    if (bye && m_onBye) {
        // Draining reuses m_buffer and overwrites the RTCP packet in it, which is fine here
        // because m_rtcp has already consumed it.
        DrainUdpRtp();
        // The handlers run while draining may call Stop, which empties m_onBye, hence the second
        // test. The copy keeps the callable alive if it calls Stop itself.
        auto onBye = m_onBye;
        if (onBye) {
            onBye();
        }
    }
}

// Over UDP the sender's BYE comes on the RTCP socket and can be read before its last packets, which
// already wait in the RTP socket: they are handed on before the end is.
void RtpReceiver::DrainUdpRtp()
{
    if (m_interleaved || !m_udp || !m_buffer) {
        return;
    }
    for (int i = 0; i < 4096 && m_started; ++i) {
        const long n = m_udp->Receive(m_udp->RtpFd(), m_buffer.get(), kMaxDatagram);
        if (n == UdpChannel::kSkipped) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        OnRtpBytes(m_buffer.get(), static_cast<size_t>(n));
    }
}

void RtpReceiver::ScheduleReport()
{
    m_reportTask = m_loop.ScheduleDelayedTask(kReportIntervalUs, [this] {
        // The task has fired, so its id is forgotten before a new one is scheduled.
        m_reportTask = 0;
        SendReport();
        ScheduleReport();
    });
}

void RtpReceiver::SendReport()
{
    const auto report = m_rtcp.BuildReport(m_loop.PassTimeUs());
    if (m_interleaved) {
        m_client.SendInterleaved(m_rtcpChannel, report.data(), report.size());
    } else if (m_udp) {
        m_udp->SendRtcp(report.data(), report.size());
    }
}

}  // namespace rtspcore
