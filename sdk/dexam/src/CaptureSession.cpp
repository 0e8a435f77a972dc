#include "CaptureSession.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "EncodedSize.h"
#include "media/MediaHeader.h"
#include "media/ps/ProgramStreamWriter.h"

namespace dexam {

namespace {
constexpr uint32_t kMaxRate = 60;
constexpr int64_t kMaxLag = 90000;  // one second in 90 kHz
}  // namespace

CaptureSession::CaptureSession()
    // A 1280x720 picture at 25 per second and 4 Mbit/s until the caller says otherwise.
    : m_para{0, 25, 0, 0, 0, 0, 1280, 720, 4194304, 4194304, 4194304}
{
}

CaptureSession::~CaptureSession()
{
    Stop();
}

int32_t CaptureSession::RegisterCallBack(DexamStreamCallBack callback, void* user)
{
    if (m_thread.joinable())
        return DEXAM_E_STATE;
    m_callback = callback;
    m_user = user;
    return DEXAM_OK;
}

int32_t CaptureSession::SetPara(const _ENCODED_STREAM_PARA_& para)
{
    if (m_thread.joinable())
        return DEXAM_E_STATE;
    const bool sizeOk =
        (para.width == 0 && para.height == 0) || EncodableSize(para.width, para.height);
    const bool regionOk = (para.regionWidth == 0) == (para.regionHeight == 0) &&
                          para.regionWidth <= kMaxSide && para.regionHeight <= kMaxSide &&
                          para.regionX <= kMaxSide && para.regionY <= kMaxSide;
    if (!sizeOk || !regionOk || para.frameRate == 0 || para.frameRate > kMaxRate ||
        para.bitRate == 0)
        return DEXAM_E_PARAM;
    m_para = para;
    return DEXAM_OK;
}

int32_t CaptureSession::Start()
{
    if (m_thread.joinable())
        return DEXAM_E_STATE;
    auto grabber = OpenGrabber(m_para);
    if (!grabber)
        return DEXAM_E_DISPLAY;
    // A size left to the screen is the one the grabber picked; it holds until the stop.
    m_started = m_para;
    m_started.width = grabber->PictureWidth();
    m_started.height = grabber->PictureHeight();
    std::string error;
    auto encoder = std::make_unique<H264Encoder>();
    if (!encoder->Open(m_started, error)) {
        std::fprintf(stderr, "dexam: %s\n", error.c_str());
        return DEXAM_E_ENCODER;
    }
    m_grabber = std::move(grabber);
    m_encoder = std::move(encoder);
    m_stop = false;
    m_result = DEXAM_OK;
    m_thread = std::thread(&CaptureSession::Run, this);
    return DEXAM_OK;
}

int32_t CaptureSession::Stop()
{
    if (!m_thread.joinable())
        return DEXAM_E_STATE;
    m_stop = true;
    m_thread.join();
    m_result = DEXAM_OK;
    m_encoder.reset();
    m_grabber.reset();
    return DEXAM_OK;
}

std::unique_ptr<ScreenGrabber> CaptureSession::OpenGrabber(const _ENCODED_STREAM_PARA_& para)
{
    std::string error;
    auto grabber = std::make_unique<ScreenGrabber>();
    if (grabber->Open(para, error))
        return grabber;
    std::fprintf(stderr, "dexam: %s\n", error.c_str());
    return nullptr;
}

void CaptureSession::Run()
{
    media::ProgramStreamWriter writer;
    const int stream = writer.AddVideoStream(VIDEO_H264);
    const auto start = std::chrono::steady_clock::now();
    const int64_t rate = m_started.frameRate;
    int64_t index = 0;
    std::vector<uint8_t> block;
    // Whether a picture came since the display was last opened: a grabber that fails again
    // before its first picture is not opened once more.
    bool grabbedSinceOpen = true;
    while (!m_stop) {
        AVFrame* picture = m_grabber->ScreenResized() ? nullptr : m_grabber->Next();
        if (picture == nullptr) {
            // A stop asked for ends the wait for a picture too. A screen that was resized is
            // grabbed again whole at its new size and scaled to the same picture size, so the
            // stream goes on unbroken; a display that cannot be opened again is gone.
            if (m_stop)
                break;
            std::unique_ptr<ScreenGrabber> grabber =
                grabbedSinceOpen ? OpenGrabber(m_started) : nullptr;
            if (!grabber) {
                m_result = DEXAM_E_DISPLAY;
                break;
            }
            m_grabber = std::move(grabber);
            grabbedSinceOpen = false;
            continue;
        }
        grabbedSinceOpen = true;
        // Pictures are stamped at the asked rate; a capture that falls more than a second behind
        // the clock (a busy machine) skips its stamps ahead instead of drifting.
        const int64_t now = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count() *
                            9 / 100;
        if (now - index * 90000 / rate > kMaxLag)
            index = now * rate / 90000;
        const int64_t pts = index++ * 90000 / rate;
        const bool encoded = m_encoder->Encode(picture, pts, [&](const H264Encoder::Packet& out) {
            media::EncodedPacket packet;
            packet.data = out.data;
            packet.size = out.size;
            packet.pts = out.pts90k;
            packet.keyFrame = out.keyFrame;
            block.clear();
            if (!writer.WritePacket(stream, packet, block) || m_callback == nullptr)
                return;
            _ENCODED_STREAM_ encodedStream{block.data(), static_cast<uint32_t>(block.size()),
                                           out.keyFrame ? 1u : 0u,
                                           static_cast<uint64_t>(out.pts90k / 90)};
            m_callback(&encodedStream, m_user);
        });
        if (!encoded) {
            m_result = DEXAM_E_ENCODER;
            break;
        }
    }
}

}  // namespace dexam
