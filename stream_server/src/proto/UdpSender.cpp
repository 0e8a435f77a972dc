#include "proto/UdpSender.h"

#include <algorithm>
#include <chrono>

namespace pelliton {

namespace {
// A pass that met a full socket waits this long for room before it tries that track again.
constexpr auto kFullSocketPause = std::chrono::milliseconds(2);
}  // namespace

UdpSender::UdpSender(SendFn send)
    : m_send(send ? std::move(send) : SendFn(&UdpSender::SendToSocket)), m_thread([this] { Run(); })
{
}

UdpSender::~UdpSender()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void UdpSender::Add(std::shared_ptr<RtspClient> track)
{
    auto entry = std::make_unique<Track>();
    entry->client = std::move(track);
    std::lock_guard<std::mutex> guard(m_lock);
    const RtspClient* key = entry->client.get();
    m_tracks[key] = std::move(entry);
}

void UdpSender::Release(const RtspClient* track)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto found = m_tracks.find(track);
        if (found == m_tracks.end())
            return;
        found->second->released = true;
        m_queued = true;  // the thread lets it go once its units are sent
    }
    m_wake.notify_all();
}

void UdpSender::Queue(const std::vector<const RtspClient*>& tracks,
                      const std::shared_ptr<const RtpUnit>& unit)
{
    const std::size_t size = unit->bytes.size();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (const RtspClient* client : tracks) {
            const auto found = m_tracks.find(client);
            if (found == m_tracks.end() || found->second->released)
                continue;
            Track& track = *found->second;
            if (track.gate.Take(unit->GateUnit(), track.queuedBytes + size <= kQueueBytes))
                Push(track, unit);
        }
        m_queued = true;
    }
    m_wake.notify_all();
}

void UdpSender::Push(Track& track, const std::shared_ptr<const RtpUnit>& unit)
{
    track.queued.push_back(unit);
    track.queuedBytes += unit->bytes.size();
}

void UdpSender::Run()
{
    bool stopping = false;
    bool full = false;
    while (!stopping) {
        {
            std::unique_lock<std::mutex> guard(m_lock);
            // A full socket is tried again after a pause; otherwise the thread sleeps until a
            // unit comes.
            if (full)
                m_wake.wait_for(guard, kFullSocketPause, [this] { return m_stop; });
            else
                m_wake.wait(guard, [this] { return m_stop || m_queued; });
            stopping = m_stop;
        }
        full = false;
        std::vector<std::pair<Track*, std::size_t>> sent;
        for (Track* track : TakeQueues()) {
            if (stopping)
                KeepByesOnly(*track);
            bool trackFull = false;
            sent.emplace_back(track, SendTrack(*track, &trackFull));
            // On the last pass a full socket drops what it could not take.
            if (trackFull && stopping)
                track->sending.clear();
            full = full || trackFull;
        }
        Settle(sent);
    }
}

std::vector<UdpSender::Track*> UdpSender::TakeQueues()
{
    std::vector<Track*> busy;
    std::lock_guard<std::mutex> guard(m_lock);
    m_queued = false;
    for (auto& [key, track] : m_tracks) {
        for (auto& unit : track->queued)
            track->sending.push_back(std::move(unit));
        track->queued.clear();
        if (!track->sending.empty() || track->released)
            busy.push_back(track.get());
    }
    return busy;
}

void UdpSender::KeepByesOnly(Track& track)
{
    if (!track.sending.empty() && track.sending.front()->kind != RtpUnit::BYE)
        track.nextPacket = 0;
    track.sending.erase(std::remove_if(track.sending.begin(), track.sending.end(),
                                       [](const auto& unit) { return unit->kind != RtpUnit::BYE; }),
                        track.sending.end());
}

std::size_t UdpSender::SendTrack(Track& track, bool* full)
{
    std::size_t finished = 0;
    while (!track.sending.empty()) {
        const RtpUnit& unit = *track.sending.front();
        for (; track.nextPacket < unit.ends.size(); ++track.nextPacket) {
            if (m_send(*track.client, unit, track.nextPacket) == UdpSend::FULL) {
                *full = true;
                return finished;
            }
        }
        finished += unit.bytes.size();
        track.nextPacket = 0;
        track.sending.pop_front();
    }
    return finished;
}

void UdpSender::Settle(const std::vector<std::pair<Track*, std::size_t>>& sent)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& [track, bytes] : sent) {
        track->queuedBytes -= std::min(bytes, track->queuedBytes);
        if (track->released && track->sending.empty() && track->queued.empty())
            m_tracks.erase(track->client.get());
    }
}

UdpSend UdpSender::SendToSocket(RtspClient& track, const RtpUnit& unit, std::size_t packet)
{
    const uint8_t* bytes = unit.Packet(packet);
    const std::size_t size = unit.PacketSize(packet);
    if (unit.kind == RtpUnit::REPORT || unit.kind == RtpUnit::BYE) {
        track.socket->SendRtcp(bytes, size);
        return UdpSend::SENT;
    }
    if (track.srtp == nullptr)
        return track.socket->Send(bytes, size);
    std::vector<uint8_t> copy;
    if (!ProtectedCopy(*track.srtp, track.ssrc, bytes, size, copy))
        return UdpSend::FAILED;
    return track.socket->Send(copy.data(), copy.size());
}

}  // namespace pelliton
