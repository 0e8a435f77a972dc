#include "TsContinuity.h"

namespace morvex {

namespace {

constexpr uint8_t kSyncByte = 0x47;
constexpr uint16_t kNullPid = 0x1FFF;

}  // namespace

TsContinuity::TsContinuity()
{
    m_lastCount.fill(-1);
}

void TsContinuity::Mend(uint8_t* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        if (m_position == 0) {
            // Out of step (a damaged stretch), the next sync byte may begin a packet.
            if (data[i] != kSyncByte) {
                m_previousSynced = false;
                continue;
            }
            m_inStep = m_previousSynced;
            m_previousSynced = true;
        }
        if (m_position < m_header.size())
            m_header[m_position] = data[i];
        if (m_position == 3 && m_inStep)
            MendPacket(data[i]);
        m_position = (m_position + 1) % kPacketSize;
    }
}

void TsContinuity::MendPacket(uint8_t& countByte)
{
    const uint16_t pid = static_cast<uint16_t>((m_header[1] & 0x1F) << 8 | m_header[2]);
    const bool startsPayload = (m_header[1] & 0x40) != 0;
    const bool hasPayload = (countByte & 0x10) != 0;
    if (pid == kNullPid || !hasPayload)
        return;
    // A stream renumbered at its last restart goes on by the same shift.
    const int count = (countByte + m_shift[pid]) & 0x0F;
    const int last = m_lastCount[pid];
    int kept = count;
    // ISO/IEC 13818-1 2.4.3.3: the count goes up by one for each packet with a payload. Only a
    // packet that starts a payload is renumbered: the payload before it ended whole.
    if (last >= 0 && count != ((last + 1) & 0x0F) && startsPayload)
        kept = (last + 1) & 0x0F;
    m_shift[pid] = static_cast<uint8_t>((kept - (countByte & 0x0F)) & 0x0F);
    countByte = static_cast<uint8_t>((countByte & 0xF0) | kept);
    m_lastCount[pid] = static_cast<int8_t>(kept);
}

}  // namespace morvex
