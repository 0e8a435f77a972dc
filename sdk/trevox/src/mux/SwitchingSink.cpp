#include "mux/SwitchingSink.h"

namespace trevox {

SwitchingSink::SwitchingSink(Container container, int64_t limitBytes)
    : m_container(container), m_limit(limitBytes)
{
}

std::string SwitchingSink::SwitchedName(const std::string& path, int index)
{
    if (index == 0) {
        return path;
    }
    const size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        dot = path.size();
    }
    return path.substr(0, dot) + "_" + std::to_string(index) + path.substr(dot);
}

bool SwitchingSink::Open(const std::string& path, const OutputStreams& streams)
{
    m_path = path;
    m_streams = streams;
    m_sink = CreateOutputSink(m_container);
    m_files.push_back(path);
    return m_sink->Open(path, streams);
}

bool SwitchingSink::Write(bool video, const AVPacket& packet)
{
    if (!m_sink) {
        return false;
    }
    const bool boundary = m_streams.video == nullptr || (video && (packet.flags & AV_PKT_FLAG_KEY));
    if (m_limit > 0 && boundary && m_sink->BytesWritten() >= m_limit) {
        m_closedBytes += m_sink->BytesWritten();
        m_failed = !m_sink->Close() || m_failed;
        const std::string next = SwitchedName(m_path, static_cast<int>(m_files.size()));
        m_sink = CreateOutputSink(m_container);
        m_files.push_back(next);
        if (!m_sink->Open(next, m_streams)) {
            m_sink.reset();
            return false;
        }
    }
    return m_sink->Write(video, packet);
}

bool SwitchingSink::Close()
{
    if (!m_sink) {
        return false;
    }
    m_closedBytes += m_sink->BytesWritten();
    const bool closed = m_sink->Close();
    m_sink.reset();
    return closed && !m_failed;
}

int64_t SwitchingSink::BytesWritten() const
{
    return m_closedBytes + (m_sink ? m_sink->BytesWritten() : 0);
}

}  // namespace trevox
