// One live stream of a device channel: its own thread runs the RTSP session (DESCRIBE, SETUP of
// each medium interleaved on the connection, or over UDP for a device that refuses that, PLAY,
// keep-alive, TEARDOWN) on an event loop and hands the header block and the program stream blocks
// to the caller's callback and the preview. The callback runs only on that thread and never after
// Stop has returned.
#pragma once

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Pamiro.h"
#include "device/RequestRunner.h"
#include "media/MediaHeader.h"
#include "rtspcore/EventLoop.h"

namespace rtspcore {
class RtspClientCore;
class RtpReceiver;
}  // namespace rtspcore

namespace pamiro {

class PreviewOutput;
class StreamPackager;

struct RealPlayRequest {
    int32_t handle = -1;
    int32_t channel = 0;
    int32_t linkMode = PAMIRO_LINK_MAIN;
    std::string url;
    std::string user;
    std::string password;
    int timeoutMs = 5000;
    PAMIRO_REALDATA_CB callback = nullptr;
    void* callbackUser = nullptr;
    void* surface = nullptr;  // a media::VideoSurface*, or null
};

class RealPlay : public std::enable_shared_from_this<RealPlay> {
public:
    explicit RealPlay(RealPlayRequest request);
    ~RealPlay();
    RealPlay(const RealPlay&) = delete;
    RealPlay& operator=(const RealPlay&) = delete;

    // Starts the stream's thread and waits until the device plays (PAMIRO_ERR_NONE) or the open
    // fails (its code; Stop must still be called).
    uint32_t Start();
    // Any thread, without waiting: ends a Start under way (it returns PAMIRO_ERR_CANCELLED) or
    // the stream; Stop must still be called.
    void Cancel();
    // Ends the stream; from the stream's own callback it only stops the delivery.
    void Stop();

    int32_t Channel() const { return m_request.channel; }
    int32_t LinkMode() const { return m_request.linkMode; }
    // The picture size of the newest parameter set seen; false before one.
    bool PictureSize(uint32_t& width, uint32_t& height) const;

private:
    void Main(std::shared_ptr<RealPlay> self);
    uint32_t Open();
    uint32_t Describe(std::string& sessionUrl);
    uint32_t SetupMedia(std::size_t sdpIndex, const std::string& controlUrl, int clockRate);
    void OnPacket(std::size_t sdpIndex, const uint8_t* data, std::size_t size);
    void Deliver(uint32_t type, const uint8_t* data, std::size_t size);
    void ScheduleKeepAlive();
    void Close();

    RealPlayRequest m_request;
    rtspcore::EventLoop m_loop;
    RequestRunner m_runner;
    std::unique_ptr<rtspcore::RtspClientCore> m_client;
    std::vector<std::unique_ptr<rtspcore::RtpReceiver>> m_receivers;
    std::unique_ptr<StreamPackager> m_packager;
    std::unique_ptr<PreviewOutput> m_preview;
    uint8_t m_header[MEDIA_HEADER_SIZE] = {};  // the stream's first block
    std::string m_sessionUrl;
    rtspcore::EventLoop::TaskToken m_keepAliveTask = 0;
    std::vector<uint8_t> m_block;
    std::promise<uint32_t> m_opened;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_loopDone{false};
    std::atomic<bool> m_playing{false};
    bool m_connectionLost = false;  // loop thread only
    bool m_interleaved = true;      // loop thread only
    std::atomic<uint32_t> m_width{0};
    std::atomic<uint32_t> m_height{0};
};

}  // namespace pamiro
