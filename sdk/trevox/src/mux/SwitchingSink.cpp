/*
 * Passes packets to one current sink and replaces it with a new one when the size limit is reached
 * at a suitable packet. OpenFile builds each sink, wrapped in a StagedSink if staging, and Open
 * keeps the path and streams so that later files can be opened alike. A null m_sink means nothing
 * is open, and Write then fails.
 */
#include "mux/SwitchingSink.h"

namespace trevox {

SwitchingSink::SwitchingSink(Container container, int64_t limitBytes, bool staged)
    : m_container(container), m_limit(limitBytes), m_staging(staged)
{
}

std::string SwitchingSink::SwitchedName(const std::string& path, int index)
{
    if (index == 0) {
        return path;
    }
    // A dot before the last slash belongs to a folder: "/v/rec.mp4" gives "/v/rec_1.mp4", but
    // "/v.1/rec" gives "/v.1/rec_1".
    const size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        dot = path.size();
    }
    return path.substr(0, dot) + "_" + std::to_string(index) + path.substr(dot);
}

bool SwitchingSink::OpenFile(const std::string& path)
{
    m_sink = CreateOutputSink(m_container);
    m_staged = nullptr;
    if (m_staging) {
        auto staged = std::make_unique<StagedSink>(std::move(m_sink));
        // Points into the object m_sink owns, so it is cleared whenever m_sink is reset.
        m_staged = staged.get();
        m_sink = std::move(staged);
    }
    m_files.push_back(path);
    if (!m_sink->Open(path, m_streams)) {
        m_sink.reset();
        m_staged = nullptr;
        return false;
    }
    return true;
}

bool SwitchingSink::Open(const std::string& path, const OutputStreams& streams)
{
    m_path = path;
    m_streams = streams;
    return OpenFile(path);
}

bool SwitchingSink::Write(bool video, const AVPacket& packet)
{
    if (!m_sink) {
        return false;
    }
    const bool boundary = m_streams.video == nullptr || (video && (packet.flags & AV_PKT_FLAG_KEY));
    // Checked before writing, so a file can pass the limit while waiting for a key frame.
    if (m_limit > 0 && boundary && m_sink->BytesWritten() >= m_limit) {
        m_closedBytes += m_sink->BytesWritten();
        const bool finished = m_sink->Close();
        // A failure here is remembered for Close, and recording goes on in the next file.
        m_failed = !(finished && (m_staged == nullptr || m_staged->Keep())) || m_failed;
        // With one file listed the index is 1, giving "_1".
        if (!OpenFile(SwitchedName(m_path, static_cast<int>(m_files.size())))) {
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
    return m_sink->Close() && !m_failed;
}

bool SwitchingSink::Keep()
{
    const bool kept = m_sink && (m_staged == nullptr || m_staged->Keep());
    m_sink.reset();
    m_staged = nullptr;
    return kept;
}

void SwitchingSink::Drop()
{
    if (m_staged != nullptr) {
        m_staged->Drop();
    }
    m_sink.reset();
    m_staged = nullptr;
}

int64_t SwitchingSink::BytesWritten() const
{
    return m_closedBytes + (m_sink ? m_sink->BytesWritten() : 0);
}

}  // namespace trevox
