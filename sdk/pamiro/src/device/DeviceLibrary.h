// The layer's state behind the C interface: the Init count, the logins and the running streams,
// each found by its number. Every call returns a PAMIRO_ERR_ code; the blocking exchanges with a
// device run outside the table's lock, so one slow device holds up no other caller.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Pamiro.h"
#include "device/DeviceSettings.h"

namespace pamiro {

class DescribeExchange;
class RealPlay;

class DeviceLibrary {
public:
    static DeviceLibrary& Instance();
    // A program that ends without its last Cleanup still ends its streams in order.
    ~DeviceLibrary();

    uint32_t Init();
    uint32_t Cleanup();
    // `token` (may be null) names the call for CancelLogin.
    uint32_t Login(const char* address, uint16_t port, const char* user, const char* password,
                   const void* token, int32_t& userId);
    // Ends the login running with `token`, or the one about to run with it, as cancelled.
    uint32_t CancelLogin(const void* token);
    uint32_t Logout(int32_t userId);
    uint32_t StartRealPlay(int32_t userId, const PAMIRO_CLIENT_INFO& info,
                           PAMIRO_REALDATA_CB callback, void* callbackUser, int32_t& handle);
    uint32_t StopRealPlay(int32_t handle);
    // The picture size of a channel's main stream: from a running main stream of the channel,
    // else from the channel's description.
    uint32_t ChannelPictureSize(int32_t userId, int32_t channel, uint32_t& width, uint32_t& height);

private:
    struct LoginEntry {
        std::string hostPort;
        std::string user;
        std::string password;
        DeviceSettings settings;
        ~LoginEntry();
    };

    // A stream by its handle; `play` is null while its start is still opening `opening`.
    struct PlayEntry {
        int32_t userId = -1;
        std::shared_ptr<RealPlay> play;
        std::shared_ptr<RealPlay> opening;
    };

    // With the lock held: the login of `userId`, or the code that says why there is none.
    uint32_t FindLogin(int32_t userId, std::shared_ptr<LoginEntry>& login) const;
    // Removes the streams of one login (every stream for -1) from the table; the caller stops
    // them unlocked. A start still opening is cancelled and sees its entry gone when it ends.
    std::vector<std::shared_ptr<RealPlay>> TakePlays(int32_t userId);
    static void StopAll(const std::vector<std::shared_ptr<RealPlay>>& plays);

    std::mutex m_mutex;
    int m_initCount = 0;
    uint64_t m_generation = 0;  // grows with every last Cleanup: older logins are void
    int32_t m_nextUserId = 0;
    int32_t m_nextHandle = 0;
    std::map<int32_t, std::shared_ptr<LoginEntry>> m_logins;
    std::map<int32_t, PlayEntry> m_plays;
    // The logins under way by their token, and the tokens cancelled before their login began.
    std::multimap<const void*, std::shared_ptr<DescribeExchange>> m_pendingLogins;
    std::set<const void*> m_cancelledLogins;
};

}  // namespace pamiro
