// One capture handle: its parameters and callback, and while started a thread that grabs the
// display, encodes each picture and hands it over as program stream bytes. Calls on a handle are
// serialised by the exports; Stop joins the thread, so no callback runs after it returns.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "Dexam.h"
#include "H264Encoder.h"
#include "ScreenGrabber.h"

namespace dexam {

class CaptureSession {
public:
    CaptureSession();
    ~CaptureSession();

    int32_t RegisterCallBack(DexamStreamCallBack callback, void* user);
    int32_t SetPara(const _ENCODED_STREAM_PARA_& para);
    // Opens the display and the encoder here, so a failure is the result of this call.
    int32_t Start();
    int32_t Stop();
    // Why the capture thread ended by itself, or DEXAM_OK; any thread.
    int32_t CaptureResult() const { return m_result; }

private:
    // The display opened for grabbing, or null with the reason logged.
    static std::unique_ptr<ScreenGrabber> OpenGrabber(const _ENCODED_STREAM_PARA_& para);
    void Run();

    // As the caller set it.
    _ENCODED_STREAM_PARA_ m_para;
    // In force since the start, with the picture size the grabber picked.
    _ENCODED_STREAM_PARA_ m_started{};
    DexamStreamCallBack m_callback = nullptr;
    void* m_user = nullptr;
    std::unique_ptr<ScreenGrabber> m_grabber;
    std::unique_ptr<H264Encoder> m_encoder;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int32_t> m_result{DEXAM_OK};
};

}  // namespace dexam
