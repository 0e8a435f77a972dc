#include "TsPesGate.h"

#include <algorithm>
#include <iterator>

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
    auto incomplete = m_incomplete.find(pid);
    if ((packet[1] & 0x40) != 0) {
        // A new payload unit: the stream moved on from the one before, whole or not, and the
        // demuxer judges that one itself.
        if (incomplete != m_incomplete.end())
            Release(incomplete, out);
        // A PES packet's declared length counts the bytes after its first six.
        if (bytes >= kPesHeaderBytes && p[0] == 0 && p[1] == 0 && p[2] == 1) {
            const std::size_t declared = static_cast<std::size_t>(p[4]) << 8 | p[5];
            if (declared > 0 && kPesHeaderBytes + declared > bytes) {
                m_incomplete[pid] = {kPesHeaderBytes + declared - bytes, number, {packet}};
                ReleaseStale(out);
                return;
            }
        }
    } else if (incomplete != m_incomplete.end()) {
        incomplete->second.held.push_back(packet);
        if (incomplete->second.missing <= bytes)
            Release(incomplete, out);
        else
            incomplete->second.missing -= bytes;
        ReleaseStale(out);
        return;
    }
    out.insert(out.end(), packet.begin(), packet.end());
    ReleaseStale(out);
}

void TsPesGate::Release(std::map<uint16_t, Incomplete>::iterator stream, std::vector<uint8_t>& out)
{
    for (const Packet& packet : stream->second.held)
        out.insert(out.end(), packet.begin(), packet.end());
    m_incomplete.erase(stream);
}

void TsPesGate::ReleaseStale(std::vector<uint8_t>& out)
{
    for (auto stream = m_incomplete.begin(); stream != m_incomplete.end();) {
        const auto next = std::next(stream);
        if (m_next - stream->second.begun > kMostHeldPackets)
            Release(stream, out);
        stream = next;
    }
}

void TsPesGate::ReleaseAll(std::vector<uint8_t>& out)
{
    while (!m_incomplete.empty())
        Release(m_incomplete.begin(), out);
}

void TsPesGate::Finish()
{
    m_incomplete.clear();
    // A packet cut off by the end has no stream to finish.
    m_partialSize = 0;
}

}  // namespace morvex
