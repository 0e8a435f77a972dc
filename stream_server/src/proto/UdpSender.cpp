/*
 * Fans shared RTP units out to many UDP tracks from a single thread. Queue offers a unit to each
 * track's output under the lock and wakes the thread; Run collects the busy tracks, moves their
 * units one by one into the thread's own sending lists and sends them packet by packet without
 * holding the lock. Settle then acts on what the pass found, under the lock again. It is the one
 * place that erases a track, which is why the thread can use plain Track pointers during a pass.
 */
#include "proto/UdpSender.h"

#include <algorithm>
#include <chrono>

#include "net/PictureGate.h"
#include "util/RVH_Log.h"

namespace pelliton {

namespace {
// A pass that met a full socket waits this long for room before it tries that track again.
constexpr auto kFullSocketPause = std::chrono::milliseconds(2);

// What a unit given up or sent becomes: nothing, its bytes go with the last track holding them.
void Let(std::shared_ptr<const RtpUnit>&) {}
}  // namespace

UdpSender::UdpSender(SendFn send, uint64_t paceFloor, std::shared_ptr<OutputBudget> account,
                     NowFn now)
    : m_send(send ? std::move(send) : SendFn(&UdpSender::SendToSocket)),
      m_account(account != nullptr ? std::move(account) : std::make_shared<OutputBudget>()),
      m_now(now != nullptr ? std::move(now)
                           : NowFn([] { return std::chrono::steady_clock::now(); })),
      m_paceFloor(paceFloor),
      m_pace(paceFloor),
      m_thread([this] { Run(); })
{
}

UdpSender::~UdpSender()
{
    {
        // Set under the lock, so that the thread cannot check its wait condition just before the
        // change and then sleep through the notification.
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
    entry->output.Attach(m_account, &m_replies,
                         "RTSP session " + entry->client->sessionId + " over UDP");
    std::lock_guard<std::mutex> guard(m_lock);
    // Read before the entry is moved into the map, as the moved pointer no longer leads to the
    // client.
    const RtspClient* key = entry->client.get();
    ++m_addressTracks[entry->client->address];
    m_tracks[key] = std::move(entry);
}

void UdpSender::Release(const RtspClient* track)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto found = m_tracks.find(track);
        if (found == m_tracks.end())
            return;
        // Only marked here, because the thread may be sending from this track right now; Settle
        // erases it. A track that is not in the map is ignored.
        found->second->released = true;
        m_queued = true;  // the thread lets it go once its units are sent
    }
    m_wake.notify_all();
}

void UdpSender::Queue(const std::vector<const RtspClient*>& tracks,
                      const std::shared_ptr<const RtpUnit>& unit)
{
    const auto size = static_cast<int64_t>(unit->bytes.size());
    const PictureGate::Unit gateUnit = unit->GateUnit();
    const int64_t now = NowMillis();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Counted once for each unit, however many tracks take it, so the result is the stream's
        // rate and not the sum over the players.
        if (gateUnit.kind != PictureGate::NOT_MEDIA)
            MeasureRate(unit->bytes.size());
        for (const RtspClient* client : tracks) {
            const auto found = m_tracks.find(client);
            if (found == m_tracks.end() || found->second->released || found->second->gone)
                continue;
            found->second->output.Offer(unit, size, size, gateUnit, unit->charge, now, Let);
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
    // 8,000,000 bytes in 1.25 s give 6,400,000 bytes a second and a pace of 9,600,000. 2,000,000
    // bytes in 1 s would give 3,000,000, below the default floor of 8,388,608, so the floor is
    // used.
    const uint64_t rate = m_measured * 1000000 / static_cast<uint64_t>(span.count());
    m_pace = std::max(rate * 3 / 2, m_paceFloor);
    m_measured = 0;
    m_measureSince = now;
}

int64_t UdpSender::NowMillis() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(m_now().time_since_epoch())
        .count();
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
            // Taken under the lock and kept for the whole pass: once it is set, exactly one more
            // pass runs, the one that sends the BYEs.
            stopping = m_stop;
        }
        full = false;
        due = Clock::time_point::max();
        const std::vector<Track*> busy = BusyTracks();
        for (Track* track : busy) {
            if (stopping)
                KeepByesOnly(*track);
            bool trackFull = false;
            // Without a due time SendTrack neither paces nor takes from the queue, which is what
            // the last pass needs.
            SendTrack(*track, &trackFull, stopping ? nullptr : &due);
            // On the last pass a full socket drops what it could not take.
            if (trackFull && stopping)
                track->sending.clear();
            full = full || trackFull;
        }
        Settle(busy);
        // Checked after a pass only, so the thread is not woken just to listen.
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
        // Heard runs on the same thread as the sending, so the socket needs no lock of its own. It
        // does not block, which keeps the time under this lock short.
        if (!track->gone && track->client->socket->Heard())
            track->client->heard = true;
    }
}

std::vector<UdpSender::Track*> UdpSender::BusyTracks()
{
    std::vector<Track*> busy;
    std::lock_guard<std::mutex> guard(m_lock);
    // Cleared under the same lock as the queues are looked at, so a unit queued later sets it
    // again and the next wait ends at once.
    m_queued = false;
    for (auto& [key, track] : m_tracks) {
        // A released track counts as busy even with nothing to send, or Settle would not see it
        // and it would stay in the map.
        if (!track->sending.empty() || !track->output.Empty() || track->released) {
            // With four tracks on one address each may gather 32768 / 4 = 8192 bytes.
            track->burst = static_cast<double>(kBurstBytes) /
                           static_cast<double>(m_addressTracks[track->client->address]);
            busy.push_back(track.get());
        }
    }
    return busy;
}

bool UdpSender::TakeNext(Track& track)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (track.output.Empty())
        return false;
    // Taken whole: the unit has left the queue, as bytes a socket took.
    track.output.Advance(static_cast<int64_t>(track.output.At(0)->bytes.size()), NowMillis(),
                         [&](Unit& unit) { track.sending.push_back(std::move(unit)); });
    return true;
}

void UdpSender::KeepByesOnly(Track& track)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        track.output.Clear([&](Unit& unit) { track.sending.push_back(std::move(unit)); });
    }
    // nextPacket belongs to the first unit. If that is media and about to be erased, the BYE that
    // moves up must start at its first packet; a BYE already begun keeps its place.
    if (!track.sending.empty() && track.sending.front()->kind != RtpUnit::BYE)
        track.nextPacket = 0;
    track.sending.erase(std::remove_if(track.sending.begin(), track.sending.end(),
                                       [](const auto& unit) { return unit->kind != RtpUnit::BYE; }),
                        track.sending.end());
}

bool UdpSender::Paced(Track& track, std::size_t size,
                      std::chrono::steady_clock::time_point* due) const
{
    // Credit grows with the time passed and each packet is paid from it. With 64 tracks on one
    // address the share is 512 bytes, so the limit rises to the packet's size, or a 1200-byte
    // packet would never go.
    const auto now = std::chrono::steady_clock::now();
    const double pace = static_cast<double>(m_pace.load());
    const double elapsed = std::chrono::duration<double>(now - track.credited).count();
    // A packet larger than the share still goes, alone.
    track.credit =
        std::min(std::max(track.burst, static_cast<double>(size)), track.credit + elapsed * pace);
    track.credited = now;
    if (track.credit >= static_cast<double>(size)) {
        track.credit -= static_cast<double>(size);
        return true;
    }
    // The wait covers the missing credit: 1000 bytes short at 8,388,608 bytes a second is about
    // 119 microseconds. The earliest time over all tracks wins.
    const auto wait = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>((static_cast<double>(size) - track.credit) / pace));
    *due = std::min(*due, now + wait);
    return false;
}

void UdpSender::SendTrack(Track& track, bool* full, std::chrono::steady_clock::time_point* due)
{
    // On the last pass the sending list holds all that goes.
    while (!track.sending.empty() || (due != nullptr && TakeNext(track))) {
        const RtpUnit& unit = *track.sending.front();
        // Media keeps its pace (the last pass sends what is left at once); the rest is a few
        // bytes now and then.
        const bool media = unit.GateUnit().kind != PictureGate::NOT_MEDIA && due != nullptr;
        for (; track.nextPacket < unit.ends.size(); ++track.nextPacket) {
            if (media && !Paced(track, unit.PacketSize(track.nextPacket), due))
                return;
            // FULL and REFUSED leave the loop with nextPacket unchanged. FAILED goes on like SENT:
            // that packet is skipped and the rest of the unit still goes.
            const UdpSend result = m_send(*track.client, unit, track.nextPacket);
            if (result == UdpSend::FULL) {
                *full = true;
                return;
            }
            if (result == UdpSend::REFUSED) {
                // Only noted here, since the queue and the gone flag may be changed under the lock
                // alone; Settle does that after the pass.
                track.refused = true;
                return;
            }
        }
        track.nextPacket = 0;
        track.sending.pop_front();
    }
}

void UdpSender::Settle(const std::vector<Track*>& tracks)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (Track* track : tracks) {
        // Done before the check for released tracks: Drop empties both lists, so a track that was
        // refused and released leaves in this same pass.
        if (track->refused && !track->gone)
            Drop(*track);
        if (track->released && track->sending.empty() && track->output.Empty()) {
            // Not named once it has gone: another track may come to have its address.
            m_gone.erase(std::remove(m_gone.begin(), m_gone.end(), track->client.get()),
                         m_gone.end());
            // The address is looked up while the track still exists. Its count goes down with each
            // track that leaves, which raises the burst share of those remaining.
            const auto address = m_addressTracks.find(track->client->address);
            if (--address->second == 0)
                m_addressTracks.erase(address);
            m_tracks.erase(track->client.get());
        }
    }
}

void UdpSender::Drop(Track& track)
{
    RVH_Log(RVH_LOG_WARNING, "RTSP session %s: its player's port is closed, sending ends",
            track.client->sessionId.c_str());
    track.gone = true;
    track.output.Clear(Let);
    track.sending.clear();
    track.nextPacket = 0;
    // The track stays in the map, taking nothing, until Release is called for it.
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
    // SendRtcp reports no result, so these units count as sent and cannot hold up the media behind
    // them.
    if (unit.kind == RtpUnit::REPORT || unit.kind == RtpUnit::BYE) {
        track.socket->SendRtcp(bytes, size);
        return UdpSend::SENT;
    }
    if (track.srtp == nullptr)
        return track.socket->Send(bytes, size);
    // The unit is shared by all tracks, while the SSRC and the keys are this track's own, so the
    // change is made in a copy.
    std::vector<uint8_t> copy;
    if (!ProtectedCopy(*track.srtp, track.ssrc, bytes, size, copy))
        return UdpSend::FAILED;
    return track.socket->Send(copy.data(), copy.size());
}

}  // namespace pelliton
