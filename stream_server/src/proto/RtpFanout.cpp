#include "proto/RtpFanout.h"

#include <algorithm>

namespace pelliton {

namespace {
constexpr int kUnprotectedPayloadType = 112;
constexpr std::size_t kMaxInterleaved = 65535;  // the 16-bit length of a "$" frame
// Clear interleaved frames are written together once they span this much stream time (90 kHz):
// one write per connection every 40 ms instead of one per packet.
constexpr uint32_t kGatherTicks = 3600;
constexpr std::size_t kGatherBytes = 64 * 1024;
}  // namespace

void RtpFanout::Add(std::unique_ptr<RtspClient> client)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_clients.push_back(std::move(client));
}

int RtpFanout::SetState(RVH_SessionId connection, const std::string& sessionId, int state)
{
    std::lock_guard<std::mutex> guard(m_lock);
    int count = 0;
    for (auto& client : m_clients) {
        if (client->connection == connection && client->sessionId == sessionId) {
            client->state = state;
            ++count;
        }
    }
    return count;
}

int RtpFanout::Remove(RVH_SessionId connection, const std::string& sessionId)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const auto before = m_clients.size();
    m_clients.erase(std::remove_if(m_clients.begin(), m_clients.end(),
                                   [&](const auto& client) {
                                       return client->connection == connection &&
                                              client->sessionId == sessionId;
                                   }),
                    m_clients.end());
    return static_cast<int>(before - m_clients.size());
}

void RtpFanout::RemoveConnection(RVH_SessionId connection)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_clients.erase(
        std::remove_if(m_clients.begin(), m_clients.end(),
                       [&](const auto& client) { return client->connection == connection; }),
        m_clients.end());
}

bool RtpFanout::HasSession(RVH_SessionId connection, const std::string& sessionId)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return std::any_of(m_clients.begin(), m_clients.end(), [&](const auto& client) {
        return client->connection == connection && client->sessionId == sessionId;
    });
}

void RtpFanout::Deliver(const uint8_t* packet, std::size_t size, int videoPayloadType,
                        int audioPayloadType)
{
    const int payloadType = packet[1] & 0x7f;
    const bool audio = payloadType == audioPayloadType && payloadType != videoPayloadType;
    const bool known = payloadType == videoPayloadType || payloadType == audioPayloadType;
    const uint32_t timestamp =
        static_cast<uint32_t>(packet[4] << 24 | packet[5] << 16 | packet[6] << 8 | packet[7]);
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_gathered == 0)
        m_sharedTimestamp = timestamp;
    for (SharedChannel& shared : m_shared)
        shared.connections.clear();
    for (auto& client : m_clients) {
        if (client->state != RTSP_CLIENT_PLAYING || (client->track == 1) != audio)
            continue;
        // A third payload type goes out interleaved on channel 4, apart from the tracks.
        const std::size_t channel = static_cast<std::size_t>(known ? client->channel : 4);
        if (client->srtp != nullptr) {
            SendProtected(*client, packet, size, static_cast<int>(channel));
        } else if (client->socket != nullptr) {
            client->socket->Send(packet, size);
        } else {
            if (m_shared.size() <= channel)
                m_shared.resize(channel + 1);
            m_shared[channel].connections.push_back(client->connection);
        }
    }
    for (std::size_t channel = 0; channel < m_shared.size(); ++channel) {
        if (!m_shared[channel].connections.empty())
            AppendFrame(m_shared[channel].frames, static_cast<int>(channel), packet, size);
    }
    m_gathered += size;
    // A frame ends at its marker bit; audio and other payloads are not held back. A time that
    // goes back gives a large unsigned span and flushes too.
    const bool frameEnd = (packet[1] & 0x80) != 0 || payloadType != videoPayloadType;
    if ((frameEnd && timestamp - m_sharedTimestamp >= kGatherTicks) ||
        payloadType != videoPayloadType || m_gathered >= kGatherBytes)
        FlushShared();
}

void RtpFanout::Flush()
{
    std::lock_guard<std::mutex> guard(m_lock);
    FlushShared();
}

void RtpFanout::SendProtected(RtspClient& client, const uint8_t* packet, std::size_t size,
                              int channel)
{
    // A client that chose SRTP never receives clear RTP.
    if ((packet[1] & 0x7f) == kUnprotectedPayloadType)
        return;
    std::vector<uint8_t> copy(packet, packet + size);
    for (std::size_t i = 0; i < 4; ++i)
        copy[8 + i] = static_cast<uint8_t>(client.ssrc >> (24 - 8 * i));
    if (!client.srtp->Protect(copy))
        return;
    if (client.socket != nullptr) {
        client.socket->Send(copy.data(), copy.size());
        return;
    }
    std::vector<uint8_t> frame;
    AppendFrame(frame, channel, copy.data(), copy.size());
    if (!frame.empty())
        m_post({client.connection}, frame.data(), frame.size());
}

void RtpFanout::AppendFrame(std::vector<uint8_t>& out, int channel, const uint8_t* packet,
                            std::size_t size)
{
    if (size > kMaxInterleaved)
        return;
    // RFC 2326 10.12: "$", the channel, the length in two bytes, then the packet.
    const uint8_t header[4] = {'$', static_cast<uint8_t>(channel), static_cast<uint8_t>(size >> 8),
                               static_cast<uint8_t>(size)};
    out.insert(out.end(), header, header + sizeof header);
    out.insert(out.end(), packet, packet + size);
}

void RtpFanout::FlushShared()
{
    m_gathered = 0;
    for (SharedChannel& shared : m_shared) {
        if (!shared.frames.empty() && !shared.connections.empty())
            m_post(shared.connections, shared.frames.data(), shared.frames.size());
        shared.frames.clear();
    }
}

}  // namespace pelliton
