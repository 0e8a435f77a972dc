/*
 * Wraps the single screen encoder that instance() makes on first use and that is not deleted here.
 * Start() creates, sets up and starts a Dexam handle, and Stop() ends it. Encoded buffers pass
 * through the static OnStream to the one callback set last, so a second user would replace the
 * first.
 */
#include "engine/DesktopEncoder.h"

#include <new>

// The picture is the screen's size (0, 0), as the task's dialog tells the user, at 25 per second
// and 4 Mbit/s.
DesktopEncoder::DesktopEncoder() : m_para{0, 25, 0, 0, 0, 0, 0, 0, 4194304, 4194304, 4194304}
{
}

DesktopEncoder* DesktopEncoder::instance()
{
    static std::mutex mutex;
    static DesktopEncoder* encoder = nullptr;
    const std::lock_guard<std::mutex> guard(mutex);
    if (encoder == nullptr)
        encoder = new (std::nothrow) DesktopEncoder;
    return encoder;
}

void DesktopEncoder::SetStreamCallback(StreamCallback callback, void* user)
{
    // OnStream holds this mutex while it calls out, so no delivery to the old callback is running
    // once this returns. The callback itself must not call this method: the mutex is not
    // recursive.
    const std::lock_guard<std::mutex> guard(m_callbackMutex);
    m_callback = callback;
    m_user = user;
}

bool DesktopEncoder::Start()
{
    m_handle = Dexam_CreateHandle();
    if (m_handle == nullptr)
        return false;
    if (Dexam_RegisterStreamCallBack(m_handle, &DesktopEncoder::OnStream, this) != DEXAM_OK ||
        Dexam_SetStreamPara(m_handle, &m_para) != DEXAM_OK || Dexam_Start(m_handle) != DEXAM_OK) {
        // A handle that did not start is of no further use.
        Dexam_DestroyHandle(m_handle);
        m_handle = nullptr;
        return false;
    }
    return true;
}

bool DesktopEncoder::Stop()
{
    // False without a handle as well as on a failed stop; after a failed stop the handle is kept.
    if (m_handle == nullptr || Dexam_Stop(m_handle) != DEXAM_OK)
        return false;
    Dexam_DestroyHandle(m_handle);
    m_handle = nullptr;
    return true;
}

int32_t DesktopEncoder::CaptureResult()
{
    return m_handle != nullptr ? Dexam_GetCaptureResult(m_handle) : DEXAM_OK;
}

void DesktopEncoder::OnStream(_ENCODED_STREAM_* stream, void* user)
{
    auto* self = static_cast<DesktopEncoder*>(user);
    if (stream == nullptr || self == nullptr)
        return;
    const std::lock_guard<std::mutex> guard(self->m_callbackMutex);
    if (self->m_callback != nullptr)
        self->m_callback(stream, self->m_user);
}
