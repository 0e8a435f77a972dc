#include "TsPesGate.h"

#include <algorithm>

namespace morvex {

namespace {
constexpr uint8_t kSync = 0x47;
constexpr std::size_t kPesHeaderBytes = 6;

uint16_t PidOf(const uint8_t* packet)
{
    return static_cast<uint16_t>((packet[1] & 0x1F) << 8 | packet[2]);
}

// Where the packet's payload begins, or the packet's size when it carries none.
std::size_t PayloadStart(const uint8_t* packet, std::size_t size)
{
    const uint8_t control = (packet[3] >> 4) & 0x03;
    if ((control & 0x01) == 0)
        return size;
    std::size_t at = 4;
    if ((control & 0x02) != 0)
        at += 1 + static_cast<std::size_t>(packet[4]);
    return std::min(at, size);
}
}  // namespace

TsPesGate::TsPesGate() = default;

void TsPesGate::Pass(const uint8_t* data, std::size_t size, std::vector<uint8_t>& out)
{
    std::size_t at = 0;
    while (at < size) {
        // Bytes that do not begin a packet pass on as they are: the demuxer finds its way back
        // into a damaged stream itself.
        if (m_partialSize == 0 && data[at] != kSync) {
            ReleaseAll(out);
            out.push_back(data[at++]);
            continue;
        }
        const std::size_t count = std::min(kPacketSize - m_partialSize, size - at);
        std::copy_n(data + at, count, m_partial.begin() + static_cast<long>(m_partialSize));
        m_partialSize += count;
        at += count;
        if (m_partialSize == kPacketSize) {
            m_partialSize = 0;
            Take(m_partial, out);
        }
    }
}

void TsPesGate::Take(const Packet& packet, std::vector<uint8_t>& out)
{
    const uint64_t number = m_next++;
    const uint16_t pid = PidOf(packet.data());
    const std::size_t payload = PayloadStart(packet.data(), kPacketSize);
    const uint8_t* p = packet.data() + payload;
    const std::size_t bytes = kPacketSize - payload;
    const auto incomplete = m_incomplete.find(pid);
    if ((packet[1] & 0x40) != 0) {
        // A new payload unit; a PES packet's declared length counts the bytes after its first six.
        if (incomplete != m_incomplete.end())
            m_incomplete.erase(incomplete);
        if (bytes >= kPesHeaderBytes && p[0] == 0 && p[1] == 0 && p[2] == 1) {
            const std::size_t declared = static_cast<std::size_t>(p[4]) << 8 | p[5];
            if (declared > 0 && kPesHeaderBytes + declared > bytes)
                m_incomplete[pid] = {kPesHeaderBytes + declared - bytes, number};
        }
    } else if (incomplete != m_incomplete.end()) {
        if (incomplete->second.missing <= bytes)
            m_incomplete.erase(incomplete);
        else
            incomplete->second.missing -= bytes;
    }
    if (m_held.empty())
        m_firstHeld = number;
    m_held.push_back(packet);
    Release(out);
}

void TsPesGate::Release(std::vector<uint8_t>& out)
{
    uint64_t until = m_next;
    for (const auto& [pid, incomplete] : m_incomplete)
        until = std::min(until, incomplete.begun);
    while (!m_held.empty() && m_firstHeld < until) {
        out.insert(out.end(), m_held.front().begin(), m_held.front().end());
        m_held.pop_front();
        ++m_firstHeld;
    }
}

void TsPesGate::ReleaseAll(std::vector<uint8_t>& out)
{
    m_incomplete.clear();
    Release(out);
}

void TsPesGate::Finish(std::vector<uint8_t>& out)
{
    for (const Packet& packet : m_held) {
        const auto incomplete = m_incomplete.find(PidOf(packet.data()));
        const uint64_t number = m_firstHeld++;
        if (incomplete == m_incomplete.end() || number < incomplete->second.begun)
            out.insert(out.end(), packet.begin(), packet.end());
    }
    m_held.clear();
    m_incomplete.clear();
    // A packet cut off by the end has no stream to finish.
    m_partialSize = 0;
}

}  // namespace morvex
