/*
 * Builds up to three protocol servers from a type mask, starts and stops them together, and routes
 * each publish call to the server its type selects. Create has to come first; publishes may be
 * made before or after Start, since CreatePublish looks at the mask and not at m_started. A handle
 * leads through the table to a shared Publish, which carries either a slot number or an RTMP
 * object. Locks nest in one order, m_controlLock, m_lock, then a publish's own lock, and
 * m_handlesLock covers table access alone and is released before a publish's lock is awaited.
 */
#include "api/RavhostServer.h"

#include <cstring>
#include <vector>

#include <arpa/inet.h>
#include <unistd.h>

#include "media/MediaHeader.h"
#include "net/BoundSocket.h"
#include "util/RVH_Log.h"

namespace ravhost {

using pelliton::RVH_Log;

namespace {
constexpr std::size_t kMaxNameBytes = 127;
constexpr char kPlaylistSuffix[] = ".m3u8";
constexpr int kAllTypes = RVH_PUBLISH_HLS | RVH_PUBLISH_RTSP | RVH_PUBLISH_RTMP;

// Folds the slot servers' errors into the export codes. Several errors share a code, and a value
// not listed still comes out as a failure, RVH_E_PUBLISH.
int32_t FromPelError(PelError error)
{
    switch (error) {
        case PEL_OK:
            return RVH_OK;
        case PEL_ERR_NO_SESSION:
            return RVH_E_HANDLE;
        case PEL_ERR_BAD_ARGUMENT:
        case PEL_ERR_UNSUPPORTED:
            return RVH_E_PARAM;
        case PEL_ERR_WRONG_STATE:
            return RVH_E_STATE;
        case PEL_ERR_NAME_IN_USE:
            return RVH_E_NAME;
        case PEL_ERR_NO_FREE_SLOT:
            return RVH_E_FULL;
        case PEL_ERR_NO_MEMORY:
        case PEL_ERR_SYSTEM:
            return RVH_E_SYSTEM;
        default:
            return RVH_E_PUBLISH;
    }
}

// A name travels in URL paths: nothing that could change which path or query it names.
bool NameAllowed(const std::string& name)
{
    if (name.empty() || name.size() > kMaxNameBytes)
        return false;
    for (unsigned char c : name) {
        // The unsigned type matters: bytes from 0x80 up, as in UTF-8 names, would be negative in a
        // signed char and fail the first test. A zero byte is caught by that test too, before
        // strchr could match it with its own terminator.
        if (c <= ' ' || c == 0x7F || std::strchr("/\\?#%", c) != nullptr)
            return false;
    }
    return true;
}

// True when the port can be listened on at that address now.
bool PortFree(const std::string& address, int port)
{
    const int fd = BindTcpSocket(address, port);
    if (fd < 0)
        return false;
    // The probe keeps nothing reserved. The port can be taken again before the servers use it, and
    // Start then reports RVH_E_PORT.
    close(fd);
    return true;
}
}  // namespace

RavhostServer& RavhostServer::Instance()
{
    static RavhostServer server;
    return server;
}

RavhostServer::~RavhostServer()
{
    // When the caller has already destroyed the server, or never created one, this returns
    // RVH_E_STATE and changes nothing.
    Destroy();
}

// Checks the mask and every wanted port before it touches a member, so a refused Create leaves the
// server uncreated and can be repeated with other settings.
int32_t RavhostServer::Create(int32_t typeMask, const RvhServerConfig& config)
{
    std::lock_guard<std::mutex> control(m_controlLock);
    std::unique_lock<std::shared_mutex> guard(m_lock);
    // A nonzero mask is the mark of a created server, which is why a zero mask is refused next.
    if (m_typeMask != 0)
        return RVH_E_STATE;
    if (typeMask == 0 || (typeMask & ~kAllTypes) != 0)
        return RVH_E_PARAM;
    std::string address;
    if (config.bindAddress != 0) {
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &config.bindAddress, text, sizeof text);
        address = text;
    }
    const struct {
        int type;
        int32_t port;
    } wanted[] = {{RVH_PUBLISH_HLS, config.httpPort},
                  {RVH_PUBLISH_RTSP, config.rtspPort},
                  {RVH_PUBLISH_RTMP, config.rtmpPort}};
    std::vector<int32_t> ports;
    for (const auto& each : wanted) {
        // The port of a type that is not served is not looked at, so it may hold any value.
        if ((typeMask & each.type) == 0)
            continue;
        if (each.port <= 0 || each.port > 65535)
            return RVH_E_PARAM;
        // The probe cannot find two types sharing a port, because it closes its socket each time.
        // With 8080 for both HLS and RTSP, each probe could succeed; this comparison refuses the
        // second.
        for (int32_t taken : ports) {
            if (taken == each.port)
                return RVH_E_PARAM;
        }
        ports.push_back(each.port);
        if (!PortFree(address, each.port)) {
            RVH_Log(pelliton::RVH_LOG_ERROR, "ravhost: port %d is taken", each.port);
            return RVH_E_PORT;
        }
    }
    if ((typeMask & RVH_PUBLISH_HLS) != 0)
        m_hls = std::make_unique<SlotServer>(SlotServer::HLS, config.httpPort, address);
    if ((typeMask & RVH_PUBLISH_RTSP) != 0)
        m_rtsp = std::make_unique<SlotServer>(SlotServer::RTSP, config.rtspPort, address,
                                              m_rtspFarewell);
    if ((typeMask & RVH_PUBLISH_RTMP) != 0)
        m_rtmp = std::make_unique<RtmpServer>(config.rtmpPort, address);
    m_typeMask = typeMask;
    m_started = false;
    return RVH_OK;
}

int32_t RavhostServer::Start(int32_t maxConnections)
{
    std::lock_guard<std::mutex> control(m_controlLock);
    // Sharing is enough because the server pointers do not change here, and publish calls can go
    // on meanwhile. m_started is guarded by m_controlLock, not by this lock.
    std::shared_lock<std::shared_mutex> guard(m_lock);
    if (m_typeMask == 0 || m_started)
        return RVH_E_STATE;
    // Zero or a negative number selects 256. The limit is passed whole to each server, not
    // divided: with three servers and 100 asked for, each one gets 100.
    const int limit = maxConnections > 0 ? maxConnections : 256;
    // The first failure skips the servers after it, and StopServers then takes down those that had
    // started. m_started stays false, so Start can be tried again.
    if ((m_hls != nullptr && m_hls->Start(limit) != 0) ||
        (m_rtsp != nullptr && m_rtsp->Start(limit) != 0) ||
        (m_rtmp != nullptr && m_rtmp->Start(limit) != 0)) {
        StopServers();
        return RVH_E_PORT;
    }
    m_started = true;
    return RVH_OK;
}

// Needs m_controlLock and at least a shared m_lock from the caller. Handles stay in the table, so
// publishes survive a Stop and go away only through DestroyPublish or Destroy.
void RavhostServer::StopServers()
{
    // The slots first: their stop ends the farewell of an RTSP point that is ending, and that
    // point holds its publish's lock until then.
    if (m_hls != nullptr)
        m_hls->Stop();
    if (m_rtsp != nullptr)
        m_rtsp->Stop();
    // Every RTMP publish point stops with the server, as the slots do.
    std::vector<std::shared_ptr<Publish>> publishes;
    {
        // The pointers are copied so that no publish lock is awaited under m_handlesLock, which
        // would hold up lookups of every other handle. The copies also keep a Publish alive if
        // DestroyPublish erases it meanwhile.
        std::lock_guard<std::mutex> handles(m_handlesLock);
        for (auto& entry : m_publishes)
            publishes.push_back(entry.second);
    }
    for (const std::shared_ptr<Publish>& publish : publishes) {
        std::lock_guard<std::mutex> publishGuard(publish->lock);
        // Null for a slot publish, and for an RTMP one that was destroyed after the copy was made.
        if (publish->rtmp != nullptr)
            publish->rtmp->Stop();
    }
    if (m_rtmp != nullptr)
        m_rtmp->Stop();
}

int32_t RavhostServer::Stop()
{
    std::lock_guard<std::mutex> control(m_controlLock);
    std::shared_lock<std::shared_mutex> guard(m_lock);
    if (m_typeMask == 0)
        return RVH_E_STATE;
    // Stopping a server that was created but is not running succeeds without doing anything, so a
    // second Stop is harmless.
    if (m_started)
        StopServers();
    m_started = false;
    return RVH_OK;
}

int32_t RavhostServer::Destroy()
{
    std::lock_guard<std::mutex> control(m_controlLock);
    std::unique_lock<std::shared_mutex> guard(m_lock);
    if (m_typeMask == 0)
        return RVH_E_STATE;
    StopServers();
    std::map<uintptr_t, std::shared_ptr<Publish>> publishes;
    {
        std::lock_guard<std::mutex> handles(m_handlesLock);
        publishes.swap(m_publishes);
    }
    // The publishes are torn down while the servers still exist: DestroyLocked reaches the slot
    // servers through their pointers, and an RtmpPublish was built over *m_rtmp. Resetting the
    // servers first would break both.
    for (auto& entry : publishes) {
        std::lock_guard<std::mutex> publishGuard(entry.second->lock);
        DestroyLocked(*entry.second);
    }
    m_hls.reset();
    m_rtsp.reset();
    m_rtmp.reset();
    m_typeMask = 0;
    m_started = false;
    return RVH_OK;
}

// Null for RTMP and for a type that is not served. The publish calls use the result unchecked,
// because CreatePublish admits only served types and Destroy empties the table along with the
// servers.
SlotServer* RavhostServer::Slots(int32_t type) const
{
    return type == RVH_PUBLISH_HLS    ? m_hls.get()
           : type == RVH_PUBLISH_RTSP ? m_rtsp.get()
                                      : nullptr;
}

RVH_PUBLISH RavhostServer::CreatePublish(const RvhPublishInfo* info)
{
    std::shared_lock<std::shared_mutex> guard(m_lock);
    if (info == nullptr || info->header == nullptr || info->name == nullptr ||
        info->formatType != 0 || info->headerLength != static_cast<int32_t>(MEDIA_HEADER_SIZE) ||
        info->nameLength <= 0)
        return nullptr;
    // The mask test alone would let a combination such as HLS with RTMP through; the comparisons
    // demand exactly one type. Before Create the mask is 0, so everything is refused here.
    if ((m_typeMask & info->publishType) == 0 ||
        (info->publishType != RVH_PUBLISH_HLS && info->publishType != RVH_PUBLISH_RTSP &&
         info->publishType != RVH_PUBLISH_RTMP))
        return nullptr;
    MediaHeader header;
    // Copied because the caller's buffer need not be aligned for a MediaHeader.
    std::memcpy(&header, info->header, sizeof header);
    // The name ends at nameLength or at the first zero byte, whichever comes first, so no
    // terminator is needed: "cam1" padded with zeros to 8 bytes gives "cam1".
    std::string name(info->name, strnlen(info->name, static_cast<std::size_t>(info->nameLength)));
    if (header.magic != MAGIC_MEDIA_HEADER || !NameAllowed(name)) {
        RVH_Log(pelliton::RVH_LOG_WARNING, "ravhost: publish refused, bad header or name");
        return nullptr;
    }
    auto publish = std::make_shared<Publish>();
    publish->type = info->publishType;
    if (publish->type == RVH_PUBLISH_RTMP) {
        if (!FlvTagMaker::Supports(header)) {
            RVH_Log(pelliton::RVH_LOG_WARNING,
                    "ravhost: \"%s\" refused, codecs 0x%x/0x%x cannot travel over RTMP",
                    name.c_str(), header.videoCodec, header.audioCodec);
            return nullptr;
        }
        std::shared_ptr<RtmpServer::Stream> stream = m_rtmp->AddStream(name, header);
        if (stream == nullptr)
            return nullptr;
        publish->rtmp = std::make_unique<RtmpPublish>(*m_rtmp, std::move(stream));
    } else {
        const std::size_t suffix = sizeof kPlaylistSuffix - 1;
        // An HLS name is a nonempty stem and the suffix, with no other dot. In "cam1.m3u8" the
        // suffix starts at 4 and so does the first dot, so it passes; in "a.b.m3u8" the suffix
        // starts at 3 but the first dot is at 1, so it is refused.
        if (publish->type == RVH_PUBLISH_HLS &&
            (name.size() <= suffix ||
             name.compare(name.size() - suffix, suffix, kPlaylistSuffix) != 0 ||
             name.find('.') != name.size() - suffix))
            return nullptr;
        publish->slot = Slots(publish->type)->Create(name, &header, sizeof header);
        if (publish->slot < 0)
            return nullptr;
    }
    std::lock_guard<std::mutex> handles(m_handlesLock);
    // Handles are counters, not addresses, and start at 1 to keep null free for failure. Destroy
    // does not restart the count, so a handle kept from before it misses the table instead of
    // reaching a new publish.
    const uintptr_t handle = m_nextHandle++;
    m_publishes[handle] = std::move(publish);
    return reinterpret_cast<RVH_PUBLISH>(handle);
}

// Finds the publish under m_handlesLock but waits for its lock without it, so a slow call on one
// publish does not delay calls on others.
template <typename Call>
int32_t RavhostServer::WithPublish(RVH_PUBLISH handle, Call call)
{
    std::shared_ptr<Publish> publish;
    {
        std::lock_guard<std::mutex> handles(m_handlesLock);
        auto found = m_publishes.find(reinterpret_cast<uintptr_t>(handle));
        if (found == m_publishes.end())
            return RVH_E_HANDLE;
        publish = found->second;
    }
    std::lock_guard<std::mutex> publishGuard(publish->lock);
    // Another thread may have destroyed the publish between the lookup and this lock; the shared
    // pointer kept the object alive, but it has nothing left to work on.
    if (publish->destroyed)
        return RVH_E_HANDLE;
    return call(*publish);
}

int32_t RavhostServer::SetPublishParam(RVH_PUBLISH handle, const RvhPublishParam* param)
{
    std::shared_lock<std::shared_mutex> guard(m_lock);
    return WithPublish(handle, [&](Publish& publish) {
        // The type decides which member of body is read below, so a mismatch would apply another
        // protocol's settings.
        if (param == nullptr || param->type != publish.type)
            return RVH_E_PARAM;
        if (publish.type == RVH_PUBLISH_RTMP) {
            const auto& config = param->body.rtmp.audioConfig;
            if (publish.rtmp != nullptr)
                publish.rtmp->SetAudioConfig({std::begin(config), std::end(config)});
            return RVH_OK;
        }
        if (publish.type == RVH_PUBLISH_HLS)
            return FromPelError(
                m_hls->SetParam(publish.slot, &param->body.hls, sizeof param->body.hls));
        return FromPelError(
            m_rtsp->SetParam(publish.slot, &param->body.rtsp, sizeof param->body.rtsp));
    });
}

int32_t RavhostServer::StartPublish(RVH_PUBLISH handle)
{
    std::shared_lock<std::shared_mutex> guard(m_lock);
    return WithPublish(handle, [&](Publish& publish) {
        if (publish.rtmp != nullptr) {
            publish.rtmp->Start();
            return RVH_OK;
        }
        return FromPelError(Slots(publish.type)->StartPublish(publish.slot));
    });
}

int32_t RavhostServer::InputData(RVH_PUBLISH handle, const void* data, int32_t length)
{
    std::shared_lock<std::shared_mutex> guard(m_lock);
    if (data == nullptr || length <= 0)
        return RVH_E_PARAM;
    return WithPublish(handle, [&](Publish& publish) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        // RTMP input answers only yes or no, so any refusal becomes RVH_E_PUBLISH, while slot
        // errors keep their own codes.
        if (publish.rtmp != nullptr)
            return publish.rtmp->Input(bytes, static_cast<std::size_t>(length)) ? RVH_OK
                                                                                : RVH_E_PUBLISH;
        return FromPelError(Slots(publish.type)->Input(publish.slot, bytes, length));
    });
}

int32_t RavhostServer::StopPublish(RVH_PUBLISH handle)
{
    std::shared_lock<std::shared_mutex> guard(m_lock);
    return WithPublish(handle, [&](Publish& publish) {
        if (publish.rtmp != nullptr) {
            publish.rtmp->Stop();
            return RVH_OK;
        }
        return FromPelError(Slots(publish.type)->StopPublish(publish.slot));
    });
}

// The caller holds the publish's lock. The flag is set first, so calls waiting for that lock are
// turned away whatever the slot server answers; an RTMP publish has slot -1 and ends with RVH_OK.
int32_t RavhostServer::DestroyLocked(Publish& publish)
{
    publish.destroyed = true;
    publish.rtmp.reset();
    if (publish.slot >= 0)
        return FromPelError(Slots(publish.type)->Destroy(publish.slot));
    return RVH_OK;
}

int32_t RavhostServer::DestroyPublish(RVH_PUBLISH handle)
{
    std::shared_lock<std::shared_mutex> guard(m_lock);
    const int32_t result =
        WithPublish(handle, [&](Publish& publish) { return DestroyLocked(publish); });
    // Erased after WithPublish has released the publish's lock. If two threads destroy one handle,
    // the later one gets RVH_E_HANDLE and skips this.
    if (result == RVH_OK) {
        std::lock_guard<std::mutex> handles(m_handlesLock);
        m_publishes.erase(reinterpret_cast<uintptr_t>(handle));
    }
    return result;
}

std::size_t RavhostServer::RtmpPlayerCount(const std::string& name)
{
    std::shared_lock<std::shared_mutex> guard(m_lock);
    return m_rtmp != nullptr ? m_rtmp->PlayerCount(name) : 0;
}

int RavhostServer::RtspPlayRequests(const std::string& name)
{
    std::shared_lock<std::shared_mutex> guard(m_lock);
    return m_rtsp != nullptr ? m_rtsp->PlayRequests(name) : 0;
}

// Reaches only an RTMP server that exists now; unlike the RTSP farewell, the limits are not kept
// for a later Create.
void RavhostServer::SetRtmpLimits(const RtmpLimits& limits)
{
    std::shared_lock<std::shared_mutex> guard(m_lock);
    if (m_rtmp != nullptr)
        m_rtmp->SetLimits(limits);
}

void RavhostServer::SetRtmpSender(RtmpServer::SendFn send)
{
    std::shared_lock<std::shared_mutex> guard(m_lock);
    if (m_rtmp != nullptr)
        m_rtmp->SetSender(std::move(send));
}

void RavhostServer::SetRtspFarewell(std::chrono::milliseconds farewell)
{
    // Needed for m_rtspFarewell, which Create reads under this lock; the shared m_lock would not
    // keep two setters apart.
    std::lock_guard<std::mutex> control(m_controlLock);
    std::shared_lock<std::shared_mutex> guard(m_lock);
    m_rtspFarewell = farewell;
    if (m_rtsp != nullptr)
        m_rtsp->SetFarewell(farewell);
}

// The lock is released on return, so the caller has to make sure that Destroy does not run while
// it uses the pointer.
pelliton::OutputBudget* RavhostServer::Outputs(int32_t type)
{
    std::shared_lock<std::shared_mutex> guard(m_lock);
    if (type == RVH_PUBLISH_RTMP)
        return m_rtmp != nullptr ? &m_rtmp->Outputs() : nullptr;
    SlotServer* slots = Slots(type);
    return slots != nullptr ? &slots->Outputs() : nullptr;
}

void RavhostServer::SetHlsClock(DueTimer::Clock clock)
{
    std::shared_lock<std::shared_mutex> guard(m_lock);
    if (m_hls != nullptr)
        m_hls->SetClock(std::move(clock));
}

void RavhostServer::HlsClockMoved()
{
    std::shared_lock<std::shared_mutex> guard(m_lock);
    if (m_hls != nullptr)
        m_hls->ClockMoved();
}

}  // namespace ravhost
