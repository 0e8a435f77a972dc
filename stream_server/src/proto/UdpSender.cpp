#include "proto/UdpSender.h"

#include <algorithm>
#include <chrono>

#include "net/ConnectionOutput.h"
#include "util/RVH_Log.h"

namespace pelliton {

namespace {
// A pass that met a full socket waits this long for room before it tries that track again.
constexpr auto kFullSocketPause = std::chrono::milliseconds(2);
}  // namespace

UdpSender::UdpSender(SendFn send, uint64_t paceFloor, std::shared_ptr<OutputBudget> account)
    : m_send(send ? std::move(send) : SendFn(&UdpSender::SendToSocket)),
      m_account(std::move(account)),
      m_paceFloor(paceFloor),
      m_pace(paceFloor),
      m_thread([this] { Run(); })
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
        if (unit->GateUnit().kind != PictureGate::NOT_MEDIA)
            MeasureRate(size);
        const auto paced = static_cast<std::size_t>(
            std::chrono::duration<double>(kMostPaced).count() * static_cast<double>(m_pace.load()));
        for (const RtspClient* client : tracks) {
            const auto found = m_tracks.find(client);
            if (found == m_tracks.end() || found->second->released || found->second->gone)
                continue;
            Track& track = *found->second;
            const std::size_t bound = kQueueBytes + (track.keepsPace ? paced : 0);
            // Past the listener's bound, only a track whose socket takes what it is given takes
            // more: one still pacing out the picture before this one keeps up all the same.
            const bool room =
                track.gate.NeedsRoom(unit->GateUnit()) &&
                TakeOutputRoom(static_cast<int64_t>(track.queuedBytes), static_cast<int64_t>(size),
                               static_cast<int64_t>(bound),
                               track.queuedBytes == 0 || track.keepsPace, unit->charge, m_account);
            if (!track.gate.Take(unit->GateUnit(), room))
                continue;
            unit->charge.Take(m_account, static_cast<int64_t>(size));
            Push(track, unit);
        }
        m_queued = true;
    }
    m_wake.notify_all();
}

void UdpSender::MeasureRate(std::size_t size)
{
    m_measured += size;
    const auto now = std::chrono::steady_clock::now();
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(now - m_measureSince);
    if (span < std::chrono::seconds(1))
        return;
    const uint64_t rate = m_measured * 1000000 / static_cast<uint64_t>(span.count());
    m_pace = std::max(rate * 3 / 2, m_paceFloor);
    m_measured = 0;
    m_measureSince = now;
}

void UdpSender::Push(Track& track, const std::shared_ptr<const RtpUnit>& unit)
{
    track.queued.push_back(unit);
    track.queuedBytes += unit->bytes.size();
}

void UdpSender::Run()
{
    using Clock = std::chrono::steady_clock;
    bool stopping = false;
    bool full = false;
    Clock::time_point due = Clock::time_point::max();
    Clock::time_point listened = Clock::now();
    while (!stopping) {
        {
            std::unique_lock<std::mutex> guard(m_lock);
            // A full socket is tried again after a pause, a paced track when its pace lets it;
            // otherwise the thread waits until a unit comes.
            if (full)
                m_wake.wait_for(guard, kFullSocketPause, [this] { return m_stop; });
            else if (due != Clock::time_point::max())
                m_wake.wait_until(guard, due, [this] { return m_stop || m_queued; });
            else
                m_wake.wait(guard, [this] { return m_stop || m_queued; });
            stopping = m_stop;
        }
        full = false;
        due = Clock::time_point::max();
        std::vector<Pass> passes;
        for (Track* track : TakeQueues()) {
            if (stopping)
                KeepByesOnly(*track);
            Pass pass{track, 0, false};
            pass.sent = SendTrack(*track, &pass.full, stopping ? nullptr : &due);
            // On the last pass a full socket drops what it could not take.
            if (pass.full && stopping)
                track->sending.clear();
            full = full || pass.full;
            passes.push_back(pass);
        }
        Settle(passes);
        if (Clock::now() - listened >= kListenInterval) {
            listened = Clock::now();
            Listen();
        }
    }
}

void UdpSender::Listen()
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto& [key, track] : m_tracks) {
        if (!track->gone && track->client->socket->Heard())
            track->client->heard = true;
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

bool UdpSender::Paced(Track& track, std::size_t size,
                      std::chrono::steady_clock::time_point* due) const
{
    const auto now = std::chrono::steady_clock::now();
    const double pace = static_cast<double>(m_pace.load());
    const double elapsed = std::chrono::duration<double>(now - track.credited).count();
    track.credit = std::min<double>(kBurstBytes, track.credit + elapsed * pace);
    track.credited = now;
    if (track.credit >= static_cast<double>(size)) {
        track.credit -= static_cast<double>(size);
        return true;
    }
    const auto wait = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>((static_cast<double>(size) - track.credit) / pace));
    *due = std::min(*due, now + wait);
    return false;
}

std::size_t UdpSender::SendTrack(Track& track, bool* full,
                                 std::chrono::steady_clock::time_point* due)
{
    std::size_t finished = 0;
    while (!track.sending.empty()) {
        const RtpUnit& unit = *track.sending.front();
        // Media keeps its pace (the last pass sends what is left at once); the rest is a few
        // bytes now and then.
        const bool media = unit.GateUnit().kind != PictureGate::NOT_MEDIA && due != nullptr;
        for (; track.nextPacket < unit.ends.size(); ++track.nextPacket) {
            if (media && !Paced(track, unit.PacketSize(track.nextPacket), due))
                return finished;
            const UdpSend result = m_send(*track.client, unit, track.nextPacket);
            if (result == UdpSend::FULL) {
                *full = true;
                return finished;
            }
            if (result == UdpSend::REFUSED) {
                track.refused = true;
                return finished;
            }
        }
        finished += unit.bytes.size();
        track.nextPacket = 0;
        track.sending.pop_front();
    }
    return finished;
}

void UdpSender::Settle(const std::vector<Pass>& passes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& [track, bytes, full] : passes) {
        track->queuedBytes -= std::min(bytes, track->queuedBytes);
        track->keepsPace = !full;
        if (track->refused && !track->gone)
            Drop(*track);
        if (track->released && track->sending.empty() && track->queued.empty()) {
            // Not named once it has gone: another track may come to have its address.
            m_gone.erase(std::remove(m_gone.begin(), m_gone.end(), track->client.get()),
                         m_gone.end());
            m_tracks.erase(track->client.get());
        }
    }
}

void UdpSender::Drop(Track& track)
{
    RVH_Log(RVH_LOG_WARNING, "RTSP session %s: its player's port is closed, sending ends",
            track.client->sessionId.c_str());
    track.gone = true;
    track.queued.clear();
    track.sending.clear();
    track.nextPacket = 0;
    track.queuedBytes = 0;
    m_gone.push_back(track.client.get());
}

std::vector<const RtspClient*> UdpSender::TakeGone()
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<const RtspClient*> gone;
    gone.swap(m_gone);
    return gone;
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
