#include "ContainerSniffer.h"

#include "DemuxFrameSource.h"
#include "Morvex.h"
#include "media/ps/PesPacket.h"

namespace morvex {

namespace {
constexpr std::size_t kTsPacket = 188;
constexpr uint8_t kTsSync = 0x47;
constexpr std::size_t kTsSyncsNeeded = 4;
// A transport stream is ruled out once this many bytes show no run of syncs.
constexpr std::size_t kTsDecided = kTsPacket * (kTsSyncsNeeded + 1);

bool TsSyncsFrom(const uint8_t* data, std::size_t size, std::size_t first)
{
    for (std::size_t n = 0; n < kTsSyncsNeeded; ++n) {
        const std::size_t at = first + n * kTsPacket;
        if (at >= size || data[at] != kTsSync)
            return false;
    }
    return true;
}

// A pack header (MPEG-2 or MPEG-1 form) at `at`.
bool PackAt(const uint8_t* data, std::size_t size, std::size_t at)
{
    if (at + 5 > size || data[at] != 0 || data[at + 1] != 0 || data[at + 2] != 1 ||
        data[at + 3] != media::PS_PACK_ID)
        return false;
    return (data[at + 4] & 0xC0) == 0x40 || (data[at + 4] & 0xF0) == 0x20;
}
}  // namespace

uint16_t SniffContainer(const uint8_t* data, std::size_t size)
{
    for (std::size_t first = 0; first < kTsPacket && first < size; ++first) {
        if (TsSyncsFrom(data, size, first))
            return SYSTEM_MPEG2_TS;
    }
    // A pack header in the middle of the bytes may be payload of a transport stream: it counts
    // at the start, or once a transport stream is ruled out.
    if (PackAt(data, size, 0))
        return SYSTEM_MPEG2_PS;
    if (size >= kTsDecided) {
        for (std::size_t at = 0; at + 5 <= size; ++at) {
            if (PackAt(data, size, at))
                return SYSTEM_MPEG2_PS;
        }
    }
    return SYSTEM_UNKNOWN;
}

int32_t ContainerSniffer::Push(const uint8_t* data, std::size_t size)
{
    if (m_closed)
        return MORVEX_E_STATE;
    if (m_demuxer != nullptr)
        return m_demuxer->Push(data, size);
    if (m_refused)
        return MORVEX_E_FORMAT;
    m_head.insert(m_head.end(), data, data + size);
    const uint16_t format = SniffContainer(m_head.data(), m_head.size());
    if (format == SYSTEM_UNKNOWN) {
        if (m_head.size() < kSniffLimit)
            return MORVEX_OK;
        m_refused = true;
        m_head.clear();
        return MORVEX_E_FORMAT;
    }
    MediaHeader known = m_header;
    known.systemFormat = format;
    m_demuxer = std::make_unique<DemuxFrameSource>(known, m_sink, m_live);
    std::vector<uint8_t> head;
    head.swap(m_head);
    return m_demuxer->Push(head.data(), head.size());
}

void ContainerSniffer::Finish()
{
    if (m_demuxer != nullptr)
        m_demuxer->Finish();
}

void ContainerSniffer::Close()
{
    m_closed = true;
    if (m_demuxer != nullptr)
        m_demuxer->Close();
}

}  // namespace morvex
