/*
 * Tracks logins and streams in maps guarded by one mutex. Login and StartRealPlay register
 * themselves under the lock, release it while the device answers, then lock again to see whether
 * their result is still wanted. A cleanup shows itself to a login through m_generation, while a
 * logout or cleanup shows itself to an opening stream by removing its entry from m_plays. Streams
 * are taken out of the map under the lock but stopped after it is released.
 */
#include "device/DeviceLibrary.h"

#include <algorithm>
#include <cstring>

#include "device/DescribeExchange.h"
#include "media/sdp/SdpInfo.h"
#include "stream/RealPlay.h"

namespace pamiro {
namespace {

constexpr std::size_t kMaxAddressLength = 253;
constexpr uint32_t kMediaVideo = 1;

bool IsHostNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-';
}

bool IsIpv6Char(char c)
{
    return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || (c >= '0' && c <= '9') || c == ':' ||
           c == '.';
}

// "host:port" for the URL, or empty for an address that is no host name or IP address: the
// address must not be able to change what the URL says (a path, user information, a second host).
std::string HostPort(const std::string& address, uint16_t port)
{
    if (address.empty() || address.size() > kMaxAddressLength || address.front() == '-') {
        return {};
    }
    const std::string portText = ":" + std::to_string(port);
    if (std::all_of(address.begin(), address.end(), IsHostNameChar)) {
        return address + portText;
    }
    // Requiring a colon here separates IPv6 literals from host names. They go in brackets, as
    // their own colons would otherwise run into the port's. Text with '/' or '@' passes neither
    // character test and yields an empty result.
    if (address.find(':') != std::string::npos &&
        std::all_of(address.begin(), address.end(), IsIpv6Char)) {
        return "[" + address + "]" + portText;
    }
    return {};
}

// Keeps id numbers 0 or more and skips those still in use.
template <typename Map>
int32_t NextId(int32_t& next, const Map& used)
{
    do {
        // The limit is tested before adding, since INT32_MAX + 1 would overflow. Counters start at
        // 0, so the first number given is 1, and 0 appears only after a wrap. A freed number is
        // not reused until then, so a stale handle does not soon hit a new entry.
        next = next == INT32_MAX ? 0 : next + 1;
    } while (used.count(next) != 0);
    return next;
}

}  // namespace

// Overwrites the password's characters as the entry ends. Entries are shared, so this happens when
// the last holder lets go, which can be after Logout if ChannelPictureSize is still using the
// login.
DeviceLibrary::LoginEntry::~LoginEntry()
{
    std::fill(password.begin(), password.end(), '\0');
}

DeviceLibrary& DeviceLibrary::Instance()
{
    static DeviceLibrary library;
    return library;
}

DeviceLibrary::~DeviceLibrary()
{
    std::vector<std::shared_ptr<RealPlay>> plays;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        plays = TakePlays(-1);
    }
    StopAll(plays);
}

uint32_t DeviceLibrary::Init()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_initCount;
    return PAMIRO_ERR_NONE;
}

// Only the call that brings the count to 0 tears anything down. Both tables are emptied into
// locals under the lock, so streams stop and login entries are destroyed after it is released.
uint32_t DeviceLibrary::Cleanup()
{
    std::vector<std::shared_ptr<RealPlay>> plays;
    std::map<int32_t, std::shared_ptr<LoginEntry>> logins;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_initCount == 0) {
            return PAMIRO_ERR_NOT_INIT;
        }
        if (--m_initCount > 0) {
            return PAMIRO_ERR_NONE;
        }
        // Logins still waiting for their device are not in m_logins and are not cancelled here;
        // the new generation makes them fail when they come back.
        ++m_generation;
        plays = TakePlays(-1);
        logins.swap(m_logins);
    }
    StopAll(plays);
    return PAMIRO_ERR_NONE;
}

uint32_t DeviceLibrary::Login(const char* address, uint16_t port, const char* user,
                              const char* password, const void* token, int32_t& userId)
{
    if (address == nullptr || user == nullptr || password == nullptr || port == 0) {
        return PAMIRO_ERR_PARAM;
    }
    auto login = std::make_shared<LoginEntry>();
    login->hostPort = HostPort(address, port);
    if (login->hostPort.empty()) {
        return PAMIRO_ERR_PARAM;
    }
    login->user = user;
    login->password = password;
    login->settings = DeviceSettings::Load();
    auto exchange = std::make_shared<DescribeExchange>(login->settings.answerTimeoutMs);
    uint64_t generation = 0;
    {
        // Checking for an early cancel and registering the exchange happen under one lock, so a
        // concurrent CancelLogin either leaves its mark before this block or finds the exchange
        // after it.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_initCount == 0) {
            return PAMIRO_ERR_NOT_INIT;
        }
        generation = m_generation;
        if (token != nullptr) {
            if (m_cancelledLogins.count(token) != 0) {
                exchange->Cancel();
            }
            m_pendingLogins.emplace(token, exchange);
        }
    }
    std::string sdp;
    // The login is proved by describing the main stream of channel 1: if the device answers that
    // with these credentials, they are accepted.
    const uint32_t error =
        exchange->Run(login->settings.StreamUrl(login->hostPort, 1, PAMIRO_LINK_MAIN), login->user,
                      login->password, sdp);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (token != nullptr) {
        // Removed whatever the outcome, or a later login that reuses the same record address would
        // be cancelled at once.
        m_cancelledLogins.erase(token);
        const auto [first, last] = m_pendingLogins.equal_range(token);
        for (auto it = first; it != last; ++it) {
            // Several logins may share a token, so the entry is found by its exchange, not by the
            // token alone.
            if (it->second == exchange) {
                m_pendingLogins.erase(it);
                break;
            }
        }
    }
    if (error != PAMIRO_ERR_NONE) {
        return error;
    }
    // The count alone is not enough. If a last Cleanup and a new Init both ran during the
    // exchange, the count is 1 again, but the generation has moved from, say, 0 to 1, and this
    // login belongs to the old one.
    if (m_initCount == 0 || generation != m_generation) {
        return PAMIRO_ERR_NOT_INIT;
    }
    userId = NextId(m_nextUserId, m_logins);
    m_logins.emplace(userId, std::move(login));
    return PAMIRO_ERR_NONE;
}

uint32_t DeviceLibrary::CancelLogin(const void* token)
{
    if (token == nullptr) {
        return PAMIRO_ERR_PARAM;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto [first, last] = m_pendingLogins.equal_range(token);
    if (first == last) {
        // The login has not registered yet: it ends as cancelled when it does.
        m_cancelledLogins.insert(token);
    }
    for (auto it = first; it != last; ++it) {
        it->second->Cancel();
    }
    return PAMIRO_ERR_NONE;
}

uint32_t DeviceLibrary::Logout(int32_t userId)
{
    std::vector<std::shared_ptr<RealPlay>> plays;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_initCount == 0) {
            return PAMIRO_ERR_NOT_INIT;
        }
        // The login and its streams go under the same lock, so StartRealPlay cannot reserve
        // another stream for this user in between.
        if (m_logins.erase(userId) == 0) {
            return PAMIRO_ERR_HANDLE;
        }
        plays = TakePlays(userId);
    }
    StopAll(plays);
    return PAMIRO_ERR_NONE;
}

// Opens a stream in three steps: reserve a handle, publish the object as `opening`, then start it
// unlocked and promote it to `play`. TakePlays may remove the entry between any two steps, so each
// later step looks it up again. The handle is written only on success.
uint32_t DeviceLibrary::StartRealPlay(int32_t userId, const PAMIRO_CLIENT_INFO& info,
                                      PAMIRO_REALDATA_CB callback, void* callbackUser,
                                      int32_t& handle)
{
    if (info.lChannel < 0) {
        return PAMIRO_ERR_PARAM;
    }
    RealPlayRequest request;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::shared_ptr<LoginEntry> found;
        if (const uint32_t error = FindLogin(userId, found); error != PAMIRO_ERR_NONE) {
            return error;
        }
        const LoginEntry& login = *found;
        request.url = login.settings.StreamUrl(login.hostPort, info.lChannel, info.lLinkMode);
        if (request.url.empty()) {
            return PAMIRO_ERR_PARAM;
        }
        request.user = login.user;
        request.password = login.password;
        request.timeoutMs = login.settings.answerTimeoutMs;
        // Reserved now, so that the callback may name the stream before this call returns.
        request.handle = NextId(m_nextHandle, m_plays);
        // With both pointers null the entry only holds the number, which keeps NextId from giving
        // it to another stream.
        m_plays.emplace(request.handle, PlayEntry{userId, nullptr, nullptr});
    }
    request.channel = info.lChannel;
    request.linkMode = info.lLinkMode;
    request.callback = callback;
    request.callbackUser = callbackUser;
    request.surface = info.hPlayWnd;
    // Kept apart because the request is moved into the stream object next.
    const int32_t reserved = request.handle;
    auto play = std::make_shared<RealPlay>(std::move(request));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // After a logout in between the stream is not opened at all.
        const auto it = m_plays.find(reserved);
        if (it == m_plays.end()) {
            return PAMIRO_ERR_HANDLE;
        }
        // From here on TakePlays can reach the object and cancel a start that is waiting for the
        // device.
        it->second.opening = play;
    }
    uint32_t error = play->Start();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_plays.find(reserved);
        // Success needs both a playing device and a surviving entry. If the entry is gone, the
        // stream is stopped below and the call reports PAMIRO_ERR_HANDLE, even though the start
        // itself succeeded.
        if (error == PAMIRO_ERR_NONE && it != m_plays.end()) {
            it->second.opening.reset();
            it->second.play = play;
            handle = reserved;
            return PAMIRO_ERR_NONE;
        }
        if (it != m_plays.end()) {
            m_plays.erase(it);
        }
    }
    // A logout or the last cleanup came while the device was opening the stream.
    play->Stop();
    return error != PAMIRO_ERR_NONE ? error : PAMIRO_ERR_HANDLE;
}

uint32_t DeviceLibrary::StopRealPlay(int32_t handle)
{
    std::shared_ptr<RealPlay> play;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_initCount == 0) {
            return PAMIRO_ERR_NOT_INIT;
        }
        const auto it = m_plays.find(handle);
        // A stream that is still opening has no `play` yet, so its handle is refused here, even if
        // a callback already knows it.
        if (it == m_plays.end() || !it->second.play) {
            return PAMIRO_ERR_HANDLE;
        }
        // Taken and erased under the lock, so of two threads stopping the same handle one gets the
        // stream and the other PAMIRO_ERR_HANDLE.
        play = std::move(it->second.play);
        m_plays.erase(it);
    }
    play->Stop();
    return PAMIRO_ERR_NONE;
}

uint32_t DeviceLibrary::ChannelPictureSize(int32_t userId, int32_t channel, uint32_t& width,
                                           uint32_t& height)
{
    // A shared reference keeps the login's address and password alive during the exchange below,
    // even if a Logout removes the entry meanwhile.
    std::shared_ptr<LoginEntry> login;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (const uint32_t error = FindLogin(userId, login); error != PAMIRO_ERR_NONE) {
            return error;
        }
        // A running main stream that knows its picture size spares an exchange with the device. A
        // sub stream is passed over, as its size may differ.
        for (const auto& [handle, entry] : m_plays) {
            if (entry.play && entry.userId == userId && entry.play->Channel() == channel &&
                entry.play->LinkMode() == PAMIRO_LINK_MAIN &&
                entry.play->PictureSize(width, height)) {
                return PAMIRO_ERR_NONE;
            }
        }
    }
    if (channel < 0) {
        return PAMIRO_ERR_PARAM;
    }
    std::string sdp;
    const uint32_t error =
        DescribeOnce(login->settings.StreamUrl(login->hostPort, channel, PAMIRO_LINK_MAIN),
                     login->user, login->password, login->settings.answerTimeoutMs, sdp);
    if (error != PAMIRO_ERR_NONE) {
        return error;
    }
    media::SdpInfo info{};
    media::ParseSdp(sdp.data(), sdp.size(), &info);
    // Bounded by the array size as well as the reported count, so the index stays inside `media`.
    // The first video entry with both dimensions set wins; a description without one gives
    // PAMIRO_ERR_NO_CONFIG.
    for (uint32_t i = 0; i < info.mediaCount && i < media::SDP_MAX_MEDIA; ++i) {
        if (info.media[i].mediaKind == kMediaVideo && info.media[i].width != 0 &&
            info.media[i].height != 0) {
            width = info.media[i].width;
            height = info.media[i].height;
            return PAMIRO_ERR_NONE;
        }
    }
    return PAMIRO_ERR_NO_CONFIG;
}

uint32_t DeviceLibrary::FindLogin(int32_t userId, std::shared_ptr<LoginEntry>& login) const
{
    if (m_initCount == 0) {
        return PAMIRO_ERR_NOT_INIT;
    }
    const auto it = m_logins.find(userId);
    if (it == m_logins.end()) {
        return PAMIRO_ERR_HANDLE;
    }
    login = it->second;
    return PAMIRO_ERR_NONE;
}

// The caller must hold m_mutex and stop the returned streams after releasing it. If a user has
// stream 5 running and stream 6 opening, 5 is returned, 6 is cancelled and both entries go. An
// entry with neither pointer is just erased, which StartRealPlay notices at its next lookup.
std::vector<std::shared_ptr<RealPlay>> DeviceLibrary::TakePlays(int32_t userId)
{
    std::vector<std::shared_ptr<RealPlay>> taken;
    for (auto it = m_plays.begin(); it != m_plays.end();) {
        if (userId >= 0 && it->second.userId != userId) {
            ++it;
            continue;
        }
        if (it->second.play) {
            taken.push_back(std::move(it->second.play));
        } else if (it->second.opening) {
            it->second.opening->Cancel();
        }
        it = m_plays.erase(it);
    }
    return taken;
}

// Must run without m_mutex: if a stop waits for a data callback that itself calls into this class,
// holding the lock would leave both waiting forever.
void DeviceLibrary::StopAll(const std::vector<std::shared_ptr<RealPlay>>& plays)
{
    for (const auto& play : plays) {
        play->Stop();
    }
}

}  // namespace pamiro
