/*
 * Turns the host's media stream into transport stream segments in memory and a live playlist. Init
 * creates the transform, Start registers OnPacket and runs it, and InputData feeds it; its chunks
 * come back through OnPacket to Segment, which appends them to the filling buffer and calls Cut
 * when the cutter reports one. Buffers go from free to filling, listed, kept and round again, with
 * their states changed under the segment lock. Stop ends the callbacks before it closes the last
 * segment.
 */
#include "proto/HlsSession.h"

#include <algorithm>
#include <cstring>

#include "media/MediaHeader.h"

namespace pelliton {

namespace {
// Room set aside for each new segment, so that appending chunks seldom has to move the bytes; a
// larger segment still grows past it.
constexpr std::size_t kSegmentReserve = 2 * 1024 * 1024;
// Segments that left the playlist are kept in at most this many buffers in all; when more are
// kept, the one that would go first goes now.
constexpr std::size_t kMaxBuffers = 16;
}  // namespace

HlsSession::~HlsSession()
{
    // Release ends every callback before the buffers it writes go away.
    if (m_transform != nullptr)
        MORVEX_Release(m_transform);
}

PelError HlsSession::Init(const PelPublishInfo* info)
{
    if (info == nullptr)
        return PEL_ERR_BAD_ARGUMENT;
    if (info->name != nullptr) {
        const std::string name(info->name);
        // The part before the first dot goes into segment names: "cam.m3u8" gives "cam". A name
        // that starts with a dot leaves nothing and is refused.
        m_prefix = name.substr(0, name.find('.'));
        if (m_prefix.empty())
            return PEL_ERR_BAD_ARGUMENT;
    }
    if (info->header == nullptr)
        return PEL_ERR_BAD_ARGUMENT;
    if (m_name.empty() && info->name != nullptr) {
        m_name = info->name;
        m_nameBufferLength = info->nameBufferLength;
    }
    if (info->formatType != 0)
        return PEL_ERR_UNSUPPORTED;
    if (info->headerLength != static_cast<int32_t>(MEDIA_HEADER_SIZE))
        return PEL_ERR_BAD_ARGUMENT;
    m_playlist.SetTargetDuration(m_segmentSeconds);
    MorvexCreateParam param{info->header, info->headerLength, MORVEX_TARGET_TS, 0, 0, {}};
    // On failure the pointer is set to null, which is what the other methods and the destructor
    // test before they use the transform.
    if (MORVEX_Create(&m_transform, &param) != MORVEX_OK) {
        m_transform = nullptr;
        return PEL_ERR_SYSTEM;
    }
    MediaHeader header;
    std::memcpy(&header, info->header, MEDIA_HEADER_SIZE);
    if (header.systemFormat == SYSTEM_RTP)
        m_reports.emplace(header);
    return PEL_OK;
}

int HlsSession::SetIndex(int32_t)
{
    // The index only labels message callbacks, which HLS does not offer.
    return 0;
}

// Success returns the stored buffer length, not PEL_OK. The pointer handed out refers to the
// session's own string, so it must not outlive the session.
int HlsSession::GetName(const char** name)
{
    if (name == nullptr)
        return PEL_ERR_BAD_ARGUMENT;
    if (m_name.empty())
        return PEL_ERR_WRONG_STATE;
    *name = m_name.c_str();
    return m_nameBufferLength;
}

PelError HlsSession::Start()
{
    if (m_transform == nullptr)
        return PEL_ERR_WRONG_STATE;
    // The callback is registered before the start so that no early packet is lost.
    if (MORVEX_RegisterDetailDataCallBack(m_transform, &HlsSession::OnPacket, this) != MORVEX_OK ||
        MORVEX_Start(m_transform, 0, 0) != MORVEX_OK)
        return PEL_ERR_SYSTEM;
    m_playlist.SetEnded(false);
    return PEL_OK;
}

PelError HlsSession::Stop()
{
    if (m_transform == nullptr)
        return PEL_ERR_WRONG_STATE;
    // When the transform refuses to stop, the stream is left open: callbacks may still be writing
    // to the filling segment.
    if (MORVEX_Stop(m_transform) != MORVEX_OK)
        return PEL_ERR_SYSTEM;
    // No callback runs any more.
    EndStream();
    return PEL_OK;
}

PelError HlsSession::InputData(int32_t dataType, const uint8_t* data, int32_t length)
{
    if (m_transform == nullptr)
        return PEL_ERR_WRONG_STATE;
    // For RTP input, a sender report that is due goes in just ahead of its packet, so the
    // transform knows the track's place on the time line before it sees the data.
    if (m_reports && data != nullptr && length > 0) {
        const std::vector<uint8_t> report =
            m_reports->Before(data, static_cast<std::size_t>(length));
        if (!report.empty())
            MORVEX_InputData(m_transform, dataType, report.data(),
                             static_cast<int32_t>(report.size()));
    }
    const int32_t result = MORVEX_InputData(m_transform, dataType, data, length);
    // The header fed again is harmless; any other refusal is the host's to know.
    if (result == MORVEX_OK || result == MORVEX_E_NO_OUTPUT)
        return PEL_OK;
    return result == MORVEX_E_PARAM || result == MORVEX_E_FORMAT ? PEL_ERR_BAD_ARGUMENT
                                                                 : PEL_ERR_SYSTEM;
}

PelError HlsSession::SetParam(int32_t type, const void* body, int32_t size)
{
    if (type != 0 || body == nullptr || size != static_cast<int32_t>(sizeof(HlsPublishParam)))
        return PEL_ERR_BAD_ARGUMENT;
    HlsPublishParam param;
    memcpy(&param, body, sizeof param);
    // Just the low 16 bits count: 0x10000 becomes 0 and the playlist forbids caching.
    m_playlist.SetAllowCache(static_cast<uint16_t>(param.allowCache & 0xffffu));
    // A length outside 1 to 10 seconds is ignored without an error; the earlier length stays and
    // the cache setting still applies.
    if (param.segmentSeconds >= 1 && param.segmentSeconds <= 10) {
        m_segmentSeconds = static_cast<int>(param.segmentSeconds);
        m_playlist.SetTargetDuration(m_segmentSeconds);
    }
    return PEL_OK;
}

PelError HlsSession::SetMsgCallBack(RvhPublishMsgCallback, void*)
{
    return PEL_ERR_UNSUPPORTED;
}

int HlsSession::OnPacket(MorvexDetailData* packet, void* user)
{
    if (user == nullptr)
        return 0;
    if (packet == nullptr || packet->data == nullptr)
        return PEL_ERR_SYSTEM;
    if (packet->packetType != MORVEX_PACKET_HEADER)
        static_cast<HlsSession*>(user)->Segment(*packet);
    return 0;
}

void HlsSession::Segment(const MorvexDetailData& packet)
{
    const bool key = packet.frameType == MORVEX_FRAME_KEY;
    const bool picture = packet.packetType == MORVEX_PACKET_VIDEO && packet.frameStart != 0;
    // No segment is open at the start or after a stop. Chunks are dropped until a key frame comes,
    // so that a player can begin decoding at the segment's first picture.
    if (m_filling < 0) {
        if (!key)
            return;
        std::lock_guard<std::mutex> guard(m_segmentLock);
        m_filling = TakeBuffer();
        SegmentBuffer& first = m_segments[static_cast<std::size_t>(m_filling)];
        first.state = 1;
        first.data = NewSegmentData();
        // Only the chunk that starts a video picture can cause a cut. The cut comes before the
        // append below, so that chunk opens the new segment.
        m_cutter.Open(packet.timeStamp, NowMs());
    } else if (picture) {
        const std::optional<SegmentCutter::Cut> cut =
            m_cutter.Picture(packet.timeStamp, key, NowMs(), m_segmentSeconds * 1000);
        if (cut)
            Cut(cut->durationMs, cut->discontinuity);
    }
    // Only this thread touches the filling segment's bytes: no request is given them before the
    // cut.
    std::vector<uint8_t>& data = *m_segments[static_cast<std::size_t>(m_filling)].data;
    if (data.size() + packet.length > kMaxSegmentBytes)
        return;
    data.insert(data.end(), packet.data, packet.data + packet.length);
}

// Closes and lists the filling segment, retires the oldest one if the playlist is full, and opens
// a new buffer. It takes the segment lock itself, so callers must not hold it.
void HlsSession::Cut(uint32_t durationMs, bool discontinuity)
{
    std::lock_guard<std::mutex> guard(m_segmentLock);
    // The name carries the publish name, so a segment request finds its stream by itself.
    const std::string name = m_name + "/seg" + m_prefix + std::to_string(m_segmentCounter) + ".ts";
    // The playlist can show this name before the buffer is marked as listed. A request that asks
    // for it at once waits in FindSegment for the segment lock, and finds it when the cut is done.
    m_playlist.AddSegment(m_segmentCounter, durationMs, name, m_nextDiscontinuous);
    // The break lies after the segment just closed, so the flag is kept for the next one to be
    // listed.
    m_nextDiscontinuous = discontinuity;
    ++m_segmentCounter;
    SegmentBuffer& closed = m_segments[static_cast<std::size_t>(m_filling)];
    closed.state = 2;
    closed.name = name;
    closed.durationMs = durationMs;
    m_listed.push_back(m_filling);
    // This limit matches the playlist's own window, so both drop the same segment in the same cut.
    // With segments of 4000 ms, the one dropped was listed in a playlist of 12000 ms and is served
    // for another 16000 ms.
    if (m_listed.size() > static_cast<std::size_t>(LivePlaylist::kEntries)) {
        // RFC 8216 6.2.2: a segment removed from the playlist stays available for its own
        // duration plus that of the longest playlist that listed it, for the clients that read
        // that playlist and fetch its segments after.
        SegmentBuffer& unlisted = m_segments[static_cast<std::size_t>(m_listed.front())];
        m_listed.pop_front();
        unlisted.state = 3;
        unlisted.keptUntilMs = NowMs() + unlisted.durationMs + unlisted.longestPlaylistMs;
    }
    // Summed after the oldest has gone, so it is the duration of the playlist as clients now read
    // it.
    uint32_t playlistMs = 0;
    for (const int listed : m_listed)
        playlistMs += m_segments[static_cast<std::size_t>(listed)].durationMs;
    for (const int listed : m_listed) {
        SegmentBuffer& segment = m_segments[static_cast<std::size_t>(listed)];
        segment.longestPlaylistMs = std::max(segment.longestPlaylistMs, playlistMs);
    }
    // TakeBuffer may grow the vector, which invalidates references into it; those taken above must
    // not be used after this call.
    m_filling = TakeBuffer();
    SegmentBuffer& next = m_segments[static_cast<std::size_t>(m_filling)];
    next.state = 1;
    next.name.clear();
    next.data = NewSegmentData();
}

void HlsSession::EndStream()
{
    if (m_filling >= 0) {
        // Cut also opens a new buffer, which nothing will fill, so it is freed below. The true
        // flag marks a discontinuity before the first segment of a later start.
        Cut(m_cutter.FilledMs(), true);
        std::lock_guard<std::mutex> guard(m_segmentLock);
        SegmentBuffer& unused = m_segments[static_cast<std::size_t>(m_filling)];
        unused.state = 0;
        unused.data.reset();
        m_filling = -1;
    }
    m_playlist.SetEnded(true);
}

RVH_SharedBytes HlsSession::FindSegment(const std::string& name)
{
    std::lock_guard<std::mutex> guard(m_segmentLock);
    for (const SegmentBuffer& segment : m_segments) {
        // The filling segment is passed over, since its bytes are still being appended.
        if ((segment.state == 2 || segment.state == 3) && segment.name == name)
            return segment.data;
    }
    return nullptr;
}

uint32_t HlsSession::ServedAfterEndMs()
{
    std::lock_guard<std::mutex> guard(m_segmentLock);
    uint32_t playlistMs = 0;
    for (const int listed : m_listed)
        playlistMs += m_segments[static_cast<std::size_t>(listed)].durationMs;
    // Three listed segments of 4000 ms give 24000 ms.
    return 2 * playlistMs;
}

std::shared_ptr<std::vector<uint8_t>> HlsSession::NewSegmentData()
{
    auto data = std::make_shared<std::vector<uint8_t>>();
    data->reserve(kSegmentReserve);
    return data;
}

// Prefers a free or expired buffer, then adds one, and at the limit gives up the kept segment
// closest to expiry. The caller sets the state and fresh bytes, as the buffer returned may still
// hold a kept segment's.
int HlsSession::TakeBuffer()
{
    const int64_t now = NowMs();
    int found = -1;
    int soonestKept = -1;
    for (std::size_t index = 0; index < m_segments.size(); ++index) {
        SegmentBuffer& segment = m_segments[index];
        if (segment.state == 3 && segment.keptUntilMs <= now) {
            // Its time is over: the memory goes back.
            segment.state = 0;
            segment.name.clear();
            segment.data.reset();
        }
        if (segment.state == 0 && found < 0)
            found = static_cast<int>(index);
        if (segment.state == 3 &&
            (soonestKept < 0 ||
             segment.keptUntilMs < m_segments[static_cast<std::size_t>(soonestKept)].keptUntilMs))
            soonestKept = static_cast<int>(index);
    }
    if (found >= 0)
        return found;
    if (m_segments.size() < kMaxBuffers || soonestKept < 0) {
        m_segments.emplace_back();
        return static_cast<int>(m_segments.size()) - 1;
    }
    return soonestKept;
}

int64_t HlsSession::NowMs() const
{
    const RVH_TimeVal now = m_clock();
    return now.sec * 1000 + now.usec / 1000;
}

}  // namespace pelliton
