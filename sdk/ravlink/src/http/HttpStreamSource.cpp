#include "HttpStreamSource.h"

#include <utility>

extern "C" {
#include <libavformat/avformat.h>
}

#include "Ravlink.h"
#include "ThreadJoin.h"
#include "http/ReadAhead.h"

namespace ravlink {

HttpStreamSource::HttpStreamSource(std::string url, std::shared_ptr<CallbackGate> gate)
    : m_url(std::move(url)),
      m_gate(std::move(gate)),
      m_input(m_watchdog),
      m_remuxer(
          [this](const uint8_t* data, int size) { m_gate->Data(RVL_DATA_MULTIPLEX, data, size); })
{
}

HttpStreamSource::~HttpStreamSource()
{
    HttpStreamSource::Close();
}

int32_t HttpStreamSource::Open(const SessionSettings& settings)
{
    m_watchdog.ArmFor(std::chrono::milliseconds(settings.openTimeoutMs));
    const int32_t result = m_input.Open(m_url);
    if (result != RVL_OK)
        return result;
    if (!m_remuxer.Setup(*m_input.Context()))
        return RVL_ERR_CONNECT;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_watchdog.Stopped())
        return RVL_ERR_CONNECT;
    m_silenceLimit = std::chrono::milliseconds(settings.silenceLimitMs);
    m_watchdog.ArmFor(m_silenceLimit);
    m_thread = std::thread([self = shared_from_this()] { self->Run(); });
    return RVL_OK;
}

void HttpStreamSource::Close()
{
    m_watchdog.Stop();
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        thread = std::move(m_thread);
    }
    JoinUnlessCurrent(thread);
}

void HttpStreamSource::Run()
{
    // A playlist comes a whole segment at a time, a finished one all at once.
    if (m_input.IsPlaylist())
        m_gate->Message(RVL_MSG_UNPACED, "segments arrive whole");
    if (!Announce()) {
        m_gate->Message(STREAM_CLOSE, "transport stream could not be started");
        return;
    }
    AVPacket* packet = av_packet_alloc();
    int result = packet != nullptr ? 0 : AVERROR(ENOMEM);
    bool passing = true;
    ReadAhead readAhead;
    while (result >= 0 && !m_watchdog.Stopped()) {
        result = m_input.Read(packet);
        if (result < 0)
            break;
        const auto ahead = readAhead.Read(StampSeconds(*packet));
        // A kind of stream that a later program map named: the host hears of it before its
        // packets. (A transport stream that cannot start again passes nothing on from here.)
        if (m_remuxer.Adopt(*packet))
            Announce();
        // Only what goes on to the host counts against the silence limit: a source whose
        // packets all stay behind (stamps the transport stream cannot carry) has stopped for its
        // players as surely as one that fell silent.
        passing = m_remuxer.Write(packet);
        if (passing)
            m_watchdog.ArmFor(m_silenceLimit +
                              std::chrono::duration_cast<std::chrono::milliseconds>(ahead));
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    if (!m_watchdog.Stopped())
        ReportEnd(result, passing);
}

bool HttpStreamSource::Announce()
{
    const MediaHeader header = m_remuxer.Header();
    m_gate->Data(RVL_DATA_MEDIAINFO, &header, static_cast<int32_t>(sizeof(header)));
    return m_remuxer.WriteHeader();
}

double HttpStreamSource::StampSeconds(const AVPacket& packet) const
{
    const int64_t stamp = packet.dts != AV_NOPTS_VALUE ? packet.dts : packet.pts;
    if (stamp == AV_NOPTS_VALUE)
        return 0;
    return static_cast<double>(stamp) *
           av_q2d(m_input.Context()->streams[packet.stream_index]->time_base);
}

void HttpStreamSource::ReportEnd(int readResult, bool passing)
{
    if (m_input.EndedNormally(readResult)) {
        m_remuxer.Finish();
        m_gate->Message(RVL_MSG_STREAM_END, "stream ended");
    } else if (m_watchdog.CutShort() || m_watchdog.Expired()) {
        m_gate->Message(STREAM_CLOSE, passing ? RVL_LOST_SILENT : "no data could be passed on");
    } else {
        m_gate->Message(STREAM_CLOSE, "connection lost");
    }
}

}  // namespace ravlink
