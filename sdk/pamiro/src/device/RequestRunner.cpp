/*
 * Turns the client core's callback requests into blocking calls. Run sends one request and drives
 * the loop until the answer handler, the timeout task or a cancel sets m_done; the step number
 * tells a handler whether its Run is still the current one. ErrorOfRequest maps the result to the
 * layer's error code.
 */
#include "device/RequestRunner.h"

#include "Pamiro.h"
#include "rtspcore/RtspMessage.h"

namespace pamiro {

namespace {

constexpr int kStatusUnauthorized = 401;
constexpr int kStatusForbidden = 403;

}  // namespace

RequestRunner::RequestRunner(rtspcore::EventLoop& loop, int timeoutMs)
    : m_loop(loop), m_timeoutMs(timeoutMs)
{
}

RequestAnswer RequestRunner::Run(
    const std::function<void(rtspcore::RtspClientCore::ResponseHandler)>& send)
{
    RequestAnswer answer;
    if (m_cancelled.load()) {
        answer.result = kCancelled;
        return answer;
    }
    const uint64_t step = ++m_step;
    // Cleared before send, so an answer handed over during that call still counts.
    m_done = false;
    send([this, step, &answer](int result, const rtspcore::RtspMessage* message) {
        // An answer that comes after its step ended belongs to no step any more.
        if (step != m_step || m_done.load()) {
            return;
        }
        answer.result = result;
        if (message != nullptr) {
            answer.body = message->Body();
            answer.contentBase = message->Header("Content-Base");
            if (answer.contentBase.empty()) {
                answer.contentBase = message->Header("Content-Location");
            }
            answer.transport = message->Header("Transport");
        }
        m_done = true;
    });
    auto timeout = m_loop.ScheduleDelayedTask(static_cast<int64_t>(m_timeoutMs) * 1000, [&] {
        answer.result = kTimedOut;
        m_done = true;
    });
    m_loop.Run(m_done);
    m_loop.UnscheduleDelayedTask(timeout);
    // Makes this step's handler stale: it holds a reference to answer, a local that is gone once
    // Run has returned.
    ++m_step;
    if (m_cancelled.load()) {
        answer.result = kCancelled;
    }
    return answer;
}

void RequestRunner::Cancel()
{
    m_cancelled = true;
    m_loop.Trigger([this] { m_done = true; });
}

uint32_t ErrorOfRequest(int result)
{
    if (result == 0) {
        return PAMIRO_ERR_NONE;
    }
    // Both markers are negative too, so they are tested before the sign: -100000 is a timeout,
    // -111 a connection error and 404 a device error.
    if (result == RequestRunner::kTimedOut) {
        return PAMIRO_ERR_TIMEOUT;
    }
    if (result == RequestRunner::kCancelled) {
        return PAMIRO_ERR_CANCELLED;
    }
    if (IsLoginRefusal(result)) {
        return PAMIRO_ERR_PASSWORD;
    }
    return result < 0 ? PAMIRO_ERR_CONNECT : PAMIRO_ERR_DEVICE;
}

bool IsLoginRefusal(int result)
{
    return result == kStatusUnauthorized || result == kStatusForbidden;
}

}  // namespace pamiro
