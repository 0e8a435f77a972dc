// The process's one desktop capture encoder: captures and encodes the display and hands each
// encoded block to the registered stream callback on the encoder's own thread.
#pragma once

#include <mutex>

#include "Dexam.h"

class DesktopEncoder {
public:
    using StreamCallback = void (*)(_ENCODED_STREAM_* stream, void* user);

    // Null when it cannot be made; a later call tries again.
    static DesktopEncoder* instance();

    // Null clears the callback; no call reaches the old one after this returns.
    void SetStreamCallback(StreamCallback callback, void* user);
    bool Start();
    bool Stop();
    // DEXAM_OK while a started capture runs; once it stopped by itself, why (DEXAM_E_DISPLAY:
    // the display closed or shrank; DEXAM_E_ENCODER).
    int32_t CaptureResult();

private:
    DesktopEncoder();
    static void OnStream(_ENCODED_STREAM_* stream, void* user);

    std::mutex m_callbackMutex;
    StreamCallback m_callback = nullptr;
    void* m_user = nullptr;
    void* m_handle = nullptr;
    _ENCODED_STREAM_PARA_ m_para{};
};
