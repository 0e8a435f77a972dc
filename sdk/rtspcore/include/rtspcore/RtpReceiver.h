// Reception of one subsession's RTP and RTCP, over its own UDP ports or interleaved on the RTSP
// connection: hands each RTP packet on whole, answers with receiver reports every few seconds and
// reports a BYE of the media sender. Owned by the session; runs on the session's loop thread.
// Arrival times are the loop's wake-up time: the jitter and the delay since the last sender report
// take only differences of them, so one clock read serves every packet of a wake-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "rtspcore/EventLoop.h"
#include "rtspcore/RtcpReceiver.h"
#include "rtspcore/TransportHeader.h"
#include "rtspcore/UdpChannel.h"

namespace rtspcore {

class RtspClientCore;

class RtpReceiver {
public:
    using PacketHandler = std::function<void(const uint8_t* data, size_t size)>;
    using SenderReportHandler = std::function<void(const RtcpReceiver::SenderClock& clock)>;

    RtpReceiver(EventLoop& loop, RtspClientCore& client, int clockRate);
    ~RtpReceiver();
    RtpReceiver(const RtpReceiver&) = delete;
    RtpReceiver& operator=(const RtpReceiver&) = delete;

    // UDP: opens the port pair (false when no ports are free); TCP: picks the channel pair.
    bool Prepare(bool interleaved, int rtpChannel);
    int ClientPort() const { return m_udp ? m_udp->RtpPort() : 0; }
    bool IsInterleaved() const { return m_interleaved; }
    void GrowReceiveBuffer(int bytes);
    // The Transport value of this subsession's SETUP.
    std::string TransportRequest() const;
    // After the SETUP answer: takes packets only from what it granted, reports every few seconds.
    bool Start(const TransportAnswer& answer, PacketHandler onRtp, std::function<void()> onBye);
    // Before Start: each sender report of the media sender, for a caller that lines its media up
    // on the sender's wall clock.
    void SetSenderReportHandler(SenderReportHandler onReport) { m_onReport = std::move(onReport); }
    // Also drops the handlers; safe to call twice.
    void Stop();

private:
    void OnRtpBytes(const uint8_t* data, size_t size);
    void OnRtcpBytes(const uint8_t* data, size_t size);
    void ReadUdp(int fd, bool rtcp);
    void DrainUdpRtp();
    void SendReport();
    void ScheduleReport();

    EventLoop& m_loop;
    RtspClientCore& m_client;
    bool m_interleaved = false;
    int m_rtpChannel = 0;
    int m_rtcpChannel = 1;
    std::unique_ptr<UdpChannel> m_udp;
    RtcpReceiver m_rtcp;
    PacketHandler m_onRtp;
    std::function<void()> m_onBye;
    SenderReportHandler m_onReport;
    EventLoop::TaskToken m_reportTask = 0;
    bool m_started = false;
    std::unique_ptr<uint8_t[]> m_buffer;
};

}  // namespace rtspcore
