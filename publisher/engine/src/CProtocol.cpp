/*
 * Starts and stops the one media server that the whole process shares, and passes pacing and pause
 * calls on to the attached TaskControl. The server's state sits in globals behind one mutex, so
 * the first successful StartServer serves every later caller, and StopServer ends it for all of
 * them.
 */
#include "engine/CProtocol.h"

#include <QMetaType>

#include <chrono>
#include <thread>

#include "Ravhost.h"
#include "probe/PortConfig.h"
#include "probe/PublishTypes.h"

namespace {

// RVH_Create checks that each port is free; a port taken for a moment by another program may be
// free again shortly, a port that stays taken is not worth waiting for.
constexpr int kServerCreateTries = 3;
constexpr auto kServerCreatePause = std::chrono::milliseconds(200);
constexpr int32_t kServerProtocols = RVH_PUBLISH_HLS | RVH_PUBLISH_RTSP | RVH_PUBLISH_RTMP;
constexpr int32_t kServerConnections = 500;

std::mutex g_serverMutex;
bool g_serverCreated = false;
bool g_serverStarted = false;

}  // namespace

CProtocol::CProtocol()
{
    qRegisterMetaType<mediaprobe::STTASKINFO>("STTASKINFO");
}

CProtocol::~CProtocol() = default;

void CProtocol::ResetKeyFrame()
{
    keyFrameSeen = false;
}

bool CProtocol::StartServer()
{
    const std::lock_guard<std::mutex> guard(g_serverMutex);
    if (g_serverStarted)
        return true;
    mediaprobe::PortConfig* ports = mediaprobe::PortConfig::instance();
    if (ports == nullptr)
        return false;
    // Creation is remembered apart from the start: if RVH_Start fails after a successful create,
    // the next call skips this loop and only retries the start. Three failed creates cost two
    // pauses, 400 ms, with the mutex held.
    for (int attempt = 0; !g_serverCreated && attempt < kServerCreateTries; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(kServerCreatePause);
        RvhServerConfig config{};
        config.httpPort = ports->GetHttpPort();
        config.rtspPort = ports->GetRtspPort();
        config.rtmpPort = ports->GetRtmpPort();
        g_serverCreated = RVH_Create(kServerProtocols, config) == RVH_OK;
    }
    if (!g_serverCreated || RVH_Start(kServerConnections) != RVH_OK)
        return false;
    g_serverStarted = true;
    return true;
}

int CProtocol::StopServer()
{
    const std::lock_guard<std::mutex> guard(g_serverMutex);
    int result = RVH_Stop();
    // A failed stop leaves both flags as they were, so a started server still counts as running.
    if (result == RVH_OK) {
        result = RVH_Destroy();
        g_serverCreated = false;
        g_serverStarted = false;
    }
    return result;
}

void CProtocol::AttachControl(std::shared_ptr<TaskControl> control)
{
    // An empty pointer is ignored and the control held before stays.
    if (control)
        m_control = std::move(control);
}

void CProtocol::CancelPacing()
{
    m_control->CancelPacing();
}

bool CProtocol::DeliveryHeld()
{
    return m_control->Current() == TaskControl::Command::Pause;
}

void CProtocol::WaitWhileHeld()
{
    m_control->WaitWhilePaused();
}

bool CProtocol::PacingCancelled()
{
    return m_control->PacingCancelled();
}

bool CProtocol::PaceSleep(PacingClock::Clock::duration wait)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count();
    // The cast drops fractions, so 0.9 ms becomes 0 and returns true without sleeping. Testing
    // first also keeps a negative wait from becoming a huge unsigned one.
    return ms <= 0 || m_control->Sleep(static_cast<uint32_t>(ms));
}
