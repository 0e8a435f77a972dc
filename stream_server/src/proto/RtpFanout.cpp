#include "proto/RtpFanout.h"

#include <algorithm>

#include "util/RVH_Log.h"

namespace pelliton {

namespace {
void AddOnce(std::vector<RVH_SessionId>& connections, RVH_SessionId connection)
{
    if (std::find(connections.begin(), connections.end(), connection) == connections.end())
        connections.push_back(connection);
}

// Packets of a third payload type go out on this channel to the video tracks.
constexpr int kOtherChannel = 4;
constexpr std::size_t kMaxInterleaved = 65535;  // the 16-bit length of a "$" frame
// Clear interleaved frames are written together once they span this much stream time (90 kHz):
// one write per connection every 40 ms instead of one per packet.
constexpr uint32_t kGatherTicks = 3600;
constexpr std::size_t kGatherBytes = 64 * 1024;
// A player that times each kind by when its packets arrive settles on a track's timing only
// after its first pictures (those in decode order come earlier than the key picture that led
// them) and lines the kinds up again at each report: with a report each second it corrects its
// first estimate within a second. RFC 3550 6.2 lets the five-second minimum scale by 360 /
// session kbit/s, a second or less for any video stream of 360 kbit/s and more.
constexpr auto kReportInterval = std::chrono::seconds(1);
// A picture for the UDP tracks is queued in parts of about this size, so that its first packets
// leave before its last arrive.
constexpr std::size_t kUdpPicturePart = 256 * 1024;
}  // namespace

bool RtpFanout::Put(std::unique_ptr<RtspClient> added)
{
    std::shared_ptr<RtspClient> client = std::move(added);
    std::lock_guard<std::mutex> guard(m_lock);
    const auto held = std::find_if(m_clients.begin(), m_clients.end(), [&](const auto& each) {
        return each->connection == client->connection && each->sessionId == client->sessionId &&
               each->track == client->track;
    });
    // Checked and added under one lock: SETUPs on many loop threads never pass the bounds.
    if (held == m_clients.end() && client->socket != nullptr && !UdpTrackFits(client->address)) {
        RVH_Log(RVH_LOG_WARNING, "RTSP player %s: no UDP track past %d a publish or %d an address",
                client->address.c_str(), kMaxUdpTracks, kMaxUdpTracksPerAddress);
        return false;
    }
    client->lastHeard = m_now().steady;
    if (client->socket != nullptr) {
        if (m_udpSender == nullptr)
            m_udpSender = std::make_unique<UdpSender>(m_udpSend, m_udpPaceFloor, m_account,
                                                      [now = m_now] { return now().steady; });
        m_udpSender->Add(client);
    }
    if (held != m_clients.end()) {
        Forget(*held);
        *held = std::move(client);
    } else {
        m_clients.push_back(std::move(client));
    }
    return true;
}

bool RtpFanout::UdpTrackFits(const std::string& address) const
{
    int tracks = 0;
    int fromAddress = 0;
    for (const auto& client : m_clients) {
        if (client->socket == nullptr)
            continue;
        ++tracks;
        fromAddress += client->address == address ? 1 : 0;
    }
    return tracks < kMaxUdpTracks && fromAddress < kMaxUdpTracksPerAddress;
}

void RtpFanout::Forget(const std::shared_ptr<RtspClient>& client)
{
    if (client->socket != nullptr && m_udpSender != nullptr)
        m_udpSender->Release(client.get());
}

int RtpFanout::SetState(RVH_SessionId connection, const std::string& sessionId, int state,
                        const std::function<void()>& before)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (before)
        before();
    int count = 0;
    for (auto& client : m_clients) {
        if (client->connection == connection && client->sessionId == sessionId) {
            if (client->state != state)
                client->started = false;
            client->state = state;
            ++count;
        }
    }
    return count;
}

int RtpFanout::Remove(RVH_SessionId connection, const std::string& sessionId)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return RemoveWhere([&](const RtspClient& client) {
        return client.connection == connection && client.sessionId == sessionId;
    });
}

void RtpFanout::RemoveConnection(RVH_SessionId connection)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_byeConnections.erase(
        std::remove(m_byeConnections.begin(), m_byeConnections.end(), connection),
        m_byeConnections.end());
    RemoveWhere([&](const RtspClient& client) { return client.connection == connection; });
}

int RtpFanout::RemoveWhere(const std::function<bool(const RtspClient&)>& removed)
{
    const auto kept = std::stable_partition(m_clients.begin(), m_clients.end(),
                                            [&](const auto& client) { return !removed(*client); });
    const int count = static_cast<int>(m_clients.end() - kept);
    for (auto it = kept; it != m_clients.end(); ++it)
        Forget(*it);
    m_clients.erase(kept, m_clients.end());
    m_removed.notify_all();
    return count;
}

void RtpFanout::RemoveLostUdpTracks(std::chrono::steady_clock::time_point now)
{
    if (m_udpSender == nullptr)
        return;
    const std::vector<const RtspClient*> gone = m_udpSender->TakeGone();
    const bool look = now - m_lastHeardCheck >= UdpSender::kListenInterval;
    if (gone.empty() && !look)
        return;
    if (look) {
        m_lastHeardCheck = now;
        for (auto& client : m_clients) {
            if (client->heard.exchange(false))
                client->lastHeard = now;
        }
    }
    const auto timeout = std::chrono::seconds(kRtspSessionTimeoutSeconds);
    RemoveWhere([&](const RtspClient& client) {
        if (client.socket == nullptr)
            return false;
        if (std::find(gone.begin(), gone.end(), &client) != gone.end())
            return true;
        if (now - client.lastHeard <= timeout)
            return false;
        RVH_Log(RVH_LOG_WARNING, "RTSP session %s: its player %s was not heard from in %d s, ends",
                client.sessionId.c_str(), client.address.c_str(), kRtspSessionTimeoutSeconds);
        return true;
    });
}

void RtpFanout::Touch(RVH_SessionId connection, const std::string& sessionId)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const auto now = m_now().steady;
    for (auto& client : m_clients) {
        if (client->connection == connection && client->sessionId == sessionId)
            client->lastHeard = now;
    }
}

std::vector<RVH_SessionId> RtpFanout::RemoveAll()
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<RVH_SessionId> connections;
    m_byeConnections.swap(connections);
    for (const auto& client : m_clients) {
        AddOnce(connections, client->connection);
        Forget(client);
    }
    m_clients.clear();
    m_shared.clear();
    m_removed.notify_all();
    return connections;
}

bool RtpFanout::HasSession(RVH_SessionId connection, const std::string& sessionId, int track)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return std::any_of(m_clients.begin(), m_clients.end(), [&](const auto& client) {
        return client->connection == connection && client->sessionId == sessionId &&
               (track < 0 || client->track == track);
    });
}

int RtpFanout::CountConnection(RVH_SessionId connection)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<int>(
        std::count_if(m_clients.begin(), m_clients.end(),
                      [&](const auto& client) { return client->connection == connection; }));
}

int RtpFanout::ChannelOf(const RtspClient& client, PacketKind kind)
{
    if (client.state != RTSP_CLIENT_PLAYING || !client.started ||
        (client.track == 1) != (kind == KIND_AUDIO))
        return -1;
    return kind == KIND_OTHER ? kOtherChannel : client.channel;
}

RtpFanout::SharedChannel& RtpFanout::Shared(PacketKind kind, int channel)
{
    for (SharedChannel& shared : m_shared) {
        if (shared.kind == kind && shared.channel == channel)
            return shared;
    }
    m_shared.push_back({kind, channel, {}, 0, {}});
    return m_shared.back();
}

void RtpFanout::Deliver(const uint8_t* packet, std::size_t size, int videoPayloadType,
                        int audioPayloadType)
{
    const int payloadType = packet[1] & 0x7f;
    const PacketKind kind = payloadType == videoPayloadType   ? KIND_VIDEO
                            : payloadType == audioPayloadType ? KIND_AUDIO
                                                              : KIND_OTHER;
    const uint32_t timestamp =
        static_cast<uint32_t>(packet[4] << 24 | packet[5] << 16 | packet[6] << 8 | packet[7]);
    std::lock_guard<std::mutex> guard(m_lock);
    // Read once the lock is held, which another call may have kept for a while: a report built
    // for this packet names this instant, however long the writing ahead of it takes.
    const RtcpSenderClock::Instant now = m_now();
    RemoveLostUdpTracks(now.steady);
    // A picture that came without its marker bit ends at the next one, before a track that
    // starts there could take its rest.
    if (kind == KIND_VIDEO && timestamp != m_udpPictureTimestamp)
        EndUdpPicture();
    if (kind != KIND_OTHER) {
        m_senderClock.Note(kind, packet, size, now);
        ReportWhenDue(kind, now.steady);
    }
    // Sound and packets of a third type are lost or taken one by one.
    PictureGate::Unit unit{PictureGate::SOUND, false, false};
    if (kind == KIND_VIDEO)
        unit = StartVideoTracks(packet, size);
    else if (kind == KIND_AUDIO)
        StartAudioTracks(timestamp);
    const bool keyStart = unit.kind == PictureGate::PICTURE && unit.key && !unit.continues;
    const bool frameEnd = (packet[1] & 0x80) != 0;
    // What comes ahead of a picture's first packet in its access unit (a delimiter, SEI) waits
    // for it; an access unit that ends before a picture leads nothing.
    const bool leads = kind == KIND_VIDEO && unit.kind == PictureGate::NOT_MEDIA && !frameEnd;
    if (kind == KIND_VIDEO && !unit.continues && GatheringPictureRest())
        FlushShared();
    if (m_gathered == 0)
        m_sharedTimestamp = timestamp;
    ++m_packetCount;
    m_lastPacketTime = now.steady;
    if (kind != KIND_OTHER)
        m_lastSsrc[kind] =
            static_cast<uint32_t>(packet[8] << 24 | packet[9] << 16 | packet[10] << 8 | packet[11]);
    for (auto& client : m_clients) {
        const int channel = ChannelOf(*client, kind);
        if (channel < 0 || client->socket != nullptr)
            continue;
        if (client->srtp != nullptr) {
            SendProtected(*client, packet, size, channel, unit, leads);
        } else {
            // Once per channel, whatever the number of clients that take it.
            SharedChannel& shared = Shared(kind, channel);
            if (shared.lastPacket != m_packetCount) {
                shared.lastPacket = m_packetCount;
                // What leads a picture (a delimiter, SEI) shares the picture's fate: a posting
                // opens what its first picture packet is, or a connection that lost a picture
                // would take the posting and then none of the picture's later parts.
                if (shared.frames.empty() || shared.opens.kind == PictureGate::NOT_MEDIA)
                    shared.opens = unit;
                const std::size_t before = shared.frames.size();
                AppendFrame(shared.frames, channel, packet, size);
                shared.leadBytes = leads ? shared.leadBytes + (shared.frames.size() - before) : 0;
            }
        }
    }
    if (m_udpSender != nullptr)
        GatherForUdp(kind, packet, size, timestamp, keyStart);
    m_gathered += size;
    // A frame ends at its marker bit; audio and other payloads are not held back. A time that
    // goes back gives a large unsigned span and flushes too.
    if ((frameEnd && (timestamp - m_sharedTimestamp >= kGatherTicks || GatheringPictureRest())) ||
        kind != KIND_VIDEO || m_gathered >= kGatherBytes)
        FlushShared();
}

void RtpFanout::SetVideo(NalFormat format, VideoParameterSets sets)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_videoFormat = format;
    m_videoSets = std::move(sets);
}

void RtpFanout::SetAudioClockRate(uint32_t rate)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_senderClock.SetRate(KIND_AUDIO, rate);
}

bool RtpFanout::GatheringPictureRest() const
{
    return std::any_of(m_shared.begin(), m_shared.end(), [](const SharedChannel& shared) {
        return shared.kind == KIND_VIDEO && !shared.frames.empty() && shared.opens.continues;
    });
}

PictureGate::Unit RtpFanout::StartVideoTracks(const uint8_t* packet, std::size_t size)
{
    media::RtpPacket rtp;
    // A packet too short to read goes with the picture it came within.
    if (!media::ParseRtpPacket(packet, size, rtp))
        return {PictureGate::PICTURE, false, true};
    const bool unitStart = m_unitEnded || rtp.timestamp != m_unitTimestamp;
    m_unitEnded = rtp.marker;
    m_unitTimestamp = rtp.timestamp;
    if (unitStart)
        m_pictureInUnit = m_pictureOpened = false;
    const VideoPayloadUnits units = ReadVideoPayload(m_videoFormat, rtp.payload, rtp.payloadSize);
    // Without units to look into, every access unit is a place to start.
    const bool keyStart =
        m_videoFormat == NalFormat::NONE ? unitStart : units.startsKey && !m_pictureInUnit;
    m_pictureInUnit = m_pictureInUnit || units.holdsPicture;
    // To a connection that falls behind, a picture is its access unit from the first parameter
    // set or slice on: a key picture's slices never go without the sets in front of them. What
    // leads that (a delimiter, SEI) is a few bytes, always taken.
    PictureGate::Unit unit{PictureGate::PICTURE, false, m_pictureOpened};
    if (!m_pictureOpened && (keyStart || units.holdsPicture || m_videoFormat == NalFormat::NONE)) {
        unit.key = keyStart;
        m_pictureOpened = true;
    } else if (!m_pictureOpened) {
        unit.kind = PictureGate::NOT_MEDIA;
    }
    if (!keyStart)
        return unit;
    std::vector<RtspClient*> starting;
    bool sharedStarting = false;
    for (auto& client : m_clients) {
        if (client->track == 0 && client->state == RTSP_CLIENT_PLAYING && !client->started) {
            starting.push_back(client.get());
            sharedStarting =
                sharedStarting || (client->srtp == nullptr && client->socket == nullptr);
        }
    }
    if (starting.empty())
        return unit;
    // What is gathered came before the key picture: it goes to the tracks that took it already.
    if (sharedStarting)
        FlushShared();
    // A picture that came without its parameter sets in front gets the description's, unless
    // the player has them from before a pause: the packet's number may be one it already got.
    const std::vector<uint8_t> sets = units.holdsPicture
                                          ? ParameterSetPacket(m_videoFormat, m_videoSets, rtp)
                                          : std::vector<uint8_t>();
    for (RtspClient* client : starting) {
        // The player knows where the track stands before its first packet.
        SendStartReport(*client, rtp.timestamp);
        if (!sets.empty() && !client->joined)
            SendToOne(*client, sets.data(), sets.size(), client->channel);
        client->started = client->joined = true;
    }
    return unit;
}

void RtpFanout::StartAudioTracks(uint32_t timestamp)
{
    for (auto& client : m_clients) {
        if (client->track != 1 || client->state != RTSP_CLIENT_PLAYING || client->started)
            continue;
        client->started = std::none_of(m_clients.begin(), m_clients.end(), [&](const auto& video) {
            return video->track == 0 && video->connection == client->connection &&
                   video->sessionId == client->sessionId && !video->started;
        });
        if (client->started)
            SendStartReport(*client, timestamp);
    }
}

void RtpFanout::SendToOne(RtspClient& client, const uint8_t* packet, std::size_t size, int channel)
{
    if (client.socket != nullptr) {
        auto unit = std::make_shared<RtpUnit>(RtpUnit::SETUP);
        unit->Append(packet, size);
        m_udpSender->Queue({&client}, unit);
    } else if (client.srtp != nullptr) {
        SendProtected(client, packet, size, channel, {});
    } else {
        std::vector<uint8_t> frame;
        AppendFrame(frame, channel, packet, size);
        if (!frame.empty())
            m_post({client.connection}, frame.data(), frame.size(), {});
    }
}

void RtpFanout::Flush()
{
    std::lock_guard<std::mutex> guard(m_lock);
    FlushShared(Leads::SEND);
    EndUdpPicture();
}

void RtpFanout::GatherForUdp(PacketKind kind, const uint8_t* packet, std::size_t size,
                             uint32_t timestamp, bool keyStart)
{
    if (kind == KIND_AUDIO) {
        auto unit = std::make_shared<RtpUnit>(RtpUnit::SOUND);
        unit->Append(packet, size);
        QueueToUdp(KIND_AUDIO, std::move(unit));
        return;
    }
    // A packet of a third payload type goes with the picture it came within, or alone.
    const bool alone = kind == KIND_OTHER && m_udpPicture->Empty();
    if (kind == KIND_VIDEO)
        m_udpPictureTimestamp = timestamp;
    m_udpPicture->Append(packet, size);
    m_udpPicture->key = m_udpPicture->key || keyStart;
    const bool marker = (packet[1] & 0x80) != 0;
    if (alone || (kind == KIND_VIDEO && marker))
        EndUdpPicture();
    else if (m_udpPicture->bytes.size() >= kUdpPicturePart)
        EndUdpPicture(true);
}

void RtpFanout::EndUdpPicture(bool more)
{
    if (m_udpPicture->Empty())
        return;
    QueueToUdp(KIND_VIDEO, std::move(m_udpPicture));
    m_udpPicture = std::make_shared<RtpUnit>(RtpUnit::PICTURE);
    m_udpPicture->continues = more;
}

void RtpFanout::QueueToUdp(PacketKind kind, std::shared_ptr<const RtpUnit> unit)
{
    std::vector<const RtspClient*> tracks;
    for (const auto& client : m_clients) {
        if (client->socket != nullptr && ChannelOf(*client, kind) >= 0)
            tracks.push_back(client.get());
    }
    if (!tracks.empty())
        m_udpSender->Queue(tracks, unit);
}

namespace {
// A protected track gets no clear RTCP; its player ends it with the connection.
bool TakesRtcp(const RtspClient& client)
{
    return client.srtp == nullptr;
}
}  // namespace

void RtpFanout::SendStartReport(RtspClient& client, uint32_t timestamp)
{
    const int kind = client.track == 1 ? KIND_AUDIO : KIND_VIDEO;
    SendReport(client, m_senderClock.ReportAt(kind, timestamp, m_now().steady));
}

void RtpFanout::SendReport(RtspClient& client, const std::vector<uint8_t>& report)
{
    if (!TakesRtcp(client) || report.empty())
        return;
    if (client.socket != nullptr) {
        auto unit = std::make_shared<RtpUnit>(RtpUnit::REPORT);
        unit->Append(report.data(), report.size());
        m_udpSender->Queue({&client}, unit);
    } else {
        std::vector<uint8_t> frame;
        AppendFrame(frame, client.channel + 1, report.data(), report.size());
        m_post({client.connection}, frame.data(), frame.size(), {});
    }
}

void RtpFanout::ReportWhenDue(PacketKind kind, std::chrono::steady_clock::time_point now)
{
    if (now - m_lastReport[kind] < kReportInterval)
        return;
    m_lastReport[kind] = now;
    // What is gathered goes first: a report tells where the media stands after it.
    FlushShared();
    const std::vector<uint8_t> report = m_senderClock.Report(kind, now);
    for (auto& client : m_clients) {
        if (client->started && client->state == RTSP_CLIENT_PLAYING &&
            (client->track == 1) == (kind == KIND_AUDIO))
            SendReport(*client, report);
    }
}

void RtpFanout::SayBye()
{
    std::lock_guard<std::mutex> guard(m_lock);
    FlushShared(Leads::SEND);
    EndUdpPicture();
    for (const auto& client : m_clients) {
        if (!TakesRtcp(*client))
            continue;
        AddOnce(m_byeConnections, client->connection);
        // RFC 3550 6.1: a compound packet begins with a report: an empty receiver report, then
        // the BYE of the track's source.
        const uint32_t ssrc = m_lastSsrc[client->track == 1 ? 1 : 0];
        uint8_t bye[16] = {0x80, 201, 0, 1, 0, 0, 0, 0, 0x81, 203, 0, 1, 0, 0, 0, 0};
        for (int i = 0; i < 4; ++i)
            bye[4 + i] = bye[12 + i] = static_cast<uint8_t>(ssrc >> (24 - 8 * i));
        if (client->socket != nullptr) {
            // After the media queued for the track.
            auto unit = std::make_shared<RtpUnit>(RtpUnit::BYE);
            unit->Append(bye, sizeof bye);
            m_udpSender->Queue({client.get()}, unit);
        } else {
            std::vector<uint8_t> frame;
            AppendFrame(frame, client->channel + 1, bye, sizeof bye);
            m_post({client->connection}, frame.data(), frame.size(), {});
        }
    }
}

int RtpFanout::CountByeTracks()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<int>(std::count_if(m_clients.begin(), m_clients.end(),
                                          [](const auto& client) { return TakesRtcp(*client); }));
}

std::chrono::steady_clock::time_point RtpFanout::LastPacketTime()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lastPacketTime;
}

bool RtpFanout::WaitForByeTracksToLeave(std::chrono::steady_clock::time_point deadline,
                                        const std::atomic<bool>* cut)
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_removed.wait_until(guard, deadline, [&] {
        return m_byeConnections.empty() || (cut != nullptr && cut->load());
    });
    return m_byeConnections.empty();
}

void RtpFanout::WakeWaits()
{
    // Under the lock: a wait that has just found its cut unset is asleep before this wakes it.
    std::lock_guard<std::mutex> guard(m_lock);
    m_removed.notify_all();
}

void RtpFanout::SendProtected(RtspClient& client, const uint8_t* packet, std::size_t size,
                              int channel, const PictureGate::Unit& unit, bool leads)
{
    std::vector<uint8_t> copy;
    if (!ProtectedCopy(*client.srtp, client.ssrc, packet, size, copy))
        return;
    // What leads a picture waits for the picture's first packet and shares its fate: a
    // connection that loses the picture gets none of it. An access unit without a picture is
    // no reason to hold more than a gathering's worth.
    std::vector<uint8_t>& frame = client.heldLead;
    AppendFrame(frame, channel, copy.data(), copy.size());
    if ((leads && frame.size() < kGatherBytes) || frame.empty())
        return;
    m_post({client.connection}, frame.data(), frame.size(), leads ? PictureGate::Unit{} : unit);
    frame.clear();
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

void RtpFanout::FlushShared(Leads leads)
{
    m_gathered = 0;
    std::vector<RVH_SessionId> connections;
    for (SharedChannel& shared : m_shared) {
        // The clients that take the channel now, not those of the packet that ends the
        // gathering: that one may be of another track.
        connections.clear();
        for (const auto& client : m_clients) {
            if (client->srtp == nullptr && client->socket == nullptr &&
                ChannelOf(*client, shared.kind) == shared.channel)
                connections.push_back(client->connection);
        }
        // A report or a sound packet that comes between a picture's lead and its first packet
        // must not send the lead ahead of the picture (alone, or at the end of the picture
        // before): it would reach a connection that then loses the picture. It stays for the
        // picture's posting, unless it grew to a gathering's worth without one.
        const std::size_t held =
            leads == Leads::HOLD && shared.leadBytes < kGatherBytes ? shared.leadBytes : 0;
        const std::size_t ready = shared.frames.size() - held;
        if (ready > 0 && !connections.empty())
            m_post(connections, shared.frames.data(), ready, shared.opens);
        shared.frames.erase(shared.frames.begin(),
                            shared.frames.begin() + static_cast<std::ptrdiff_t>(ready));
        shared.leadBytes = held;
        if (held > 0)
            shared.opens = {};
        shared.lastPacket = 0;
        if (connections.empty())
            shared.channel = -1;  // nobody takes it any more
    }
    m_shared.erase(std::remove_if(m_shared.begin(), m_shared.end(),
                                  [](const SharedChannel& shared) { return shared.channel < 0; }),
                   m_shared.end());
}

}  // namespace pelliton
