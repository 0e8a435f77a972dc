#include "PacketOutput.h"

#include "media/MediaHeaderReader.h"

namespace morvex {

PacketOutput::PacketOutput(const MediaHeader& header, uint16_t systemFormat)
{
    MediaHeader out = header;
    out.systemFormat = systemFormat;
    media::WriteMediaHeader(out, m_header);
}

void PacketOutput::SetCallback(MorvexDetailDataCallBack callback, void* user)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_callback = callback;
    m_user = user;
}

void PacketOutput::SetRunning(bool running)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_running = running;
}

void PacketOutput::Deliver(uint16_t packetType, uint16_t frameType, int64_t time90k,
                           int64_t shown90k, bool frameStart, const uint8_t* data, std::size_t size)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_running || m_callback == nullptr)
        return;
    if (!m_headerSent) {
        // The header packet goes first; the first data packet fixes the time origin.
        m_headerSent = true;
        m_firstTime = time90k;
        MorvexDetailData header{
            m_header, MEDIA_HEADER_SIZE, MORVEX_PACKET_HEADER, MORVEX_FRAME_OTHER, 0, 0, 0, 0};
        m_callback(&header, m_user);
    }
    const int64_t ms = time90k > m_firstTime ? (time90k - m_firstTime) / 90 : 0;
    // Whoever paces the packets sends each kind at the instant it is shown: the sound, and the
    // pictures' line that players are given, count by presentation times.
    const int64_t delayMs = shown90k > time90k ? (shown90k - time90k) / 90 : 0;
    MorvexDetailData record{data,
                            static_cast<uint32_t>(size),
                            packetType,
                            frameType,
                            static_cast<uint32_t>(ms),
                            static_cast<uint32_t>(delayMs),
                            static_cast<uint16_t>(frameStart ? 1 : 0),
                            0};
    m_callback(&record, m_user);
}

}  // namespace morvex
