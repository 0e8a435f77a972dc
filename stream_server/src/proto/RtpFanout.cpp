#include "proto/RtpFanout.h"

#include <algorithm>

namespace pelliton {

namespace {
constexpr int kUnprotectedPayloadType = 112;
constexpr std::size_t kMaxInterleaved = 65535;  // the 16-bit length of a "$" frame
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
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto& client : m_clients) {
        if (client->state != RTSP_CLIENT_PLAYING || (client->track == 1) != audio)
            continue;
        // A third payload type goes out interleaved on channel 4, apart from the tracks.
        SendTo(*client, packet, size, known ? client->channel : 4);
    }
}

void RtpFanout::SendTo(RtspClient& client, const uint8_t* packet, std::size_t size, int channel)
{
    std::vector<uint8_t> copy(packet, packet + size);
    if (client.srtp != nullptr) {
        // A client that chose SRTP never receives clear RTP.
        if ((packet[1] & 0x7f) == kUnprotectedPayloadType)
            return;
        for (int i = 0; i < 4; ++i)
            copy[8 + static_cast<std::size_t>(i)] =
                static_cast<uint8_t>(client.ssrc >> (24 - 8 * i));
        if (!client.srtp->Protect(copy))
            return;
    }
    if (client.socket != nullptr) {
        client.socket->Send(copy.data(), copy.size());
        return;
    }
    if (copy.size() > kMaxInterleaved)
        return;
    const uint8_t header[4] = {'$', static_cast<uint8_t>(channel),
                               static_cast<uint8_t>(copy.size() >> 8),
                               static_cast<uint8_t>(copy.size())};
    m_post(client.connection, header, sizeof header, copy.data(), copy.size());
}

}  // namespace pelliton
