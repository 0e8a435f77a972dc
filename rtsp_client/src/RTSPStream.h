// The one stream implementation of the plug-in: cuts the credentials out of the host's URL, opens
// the session through SyncRTSPClient with one switch between TCP and UDP, closes it and changes
// the play scale. Owned by the host through MODULE_Create/MODULE_Destroy; called from one host
// thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "RvlStream.h"

namespace rtspcore {
class EventLoop;
}

namespace gorvik {

class SyncRTSPClient;
struct Authenticator;

class RTSPStream : public INetStream {
public:
    explicit RTSPStream(StreamParam* param);
    ~RTSPStream() override;

    int32_t Open() override;
    int32_t Close() override;
    int32_t SetParam(void* value, int32_t kind) override;

    // 1 accepted (credentials, when present, cut out of url in place), 0 refused.
    int32_t ParseUserAndPassword(char* url, std::unique_ptr<std::string>& userName,
                                 std::unique_ptr<std::string>& password);

private:
    int32_t CloseSession();
    int32_t OpenStream(rtspcore::EventLoop& loop, const Authenticator* authenticator);
    int32_t RunOpenSequence(const Authenticator* authenticator);
    // Hands the host the reason of the failed open, when there is one to tell.
    void TellOpenFailure() const;
    static int32_t MapResult(int32_t driverResult);

    std::unique_ptr<std::string> m_userName;
    std::unique_ptr<std::string> m_password;
    std::unique_ptr<SyncRTSPClient> m_client;
    std::unique_ptr<rtspcore::EventLoop> m_loop;
    const char* m_openFailure = nullptr;  // a GORVIK_OPEN_* text for the last attempt, or null
};

}  // namespace gorvik
