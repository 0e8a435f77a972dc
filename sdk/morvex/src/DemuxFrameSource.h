// Program or transport stream input: a thread (started by the first input) runs the FFmpeg demuxer
// over the bytes that MORVEX_InputData queues, but for a packet that the end of the input cuts off,
// and hands every H.264/H.265 picture and every frame of the header's audio codec to the sink.
// Program stream audio that the demuxer would misread (G.711, G.722.1 and the like) is taken out on
// the way by a PsAudioTap and handed on once the demuxer has read up to where it stood: the demuxer
// reads well ahead of the frames it hands out, and sound handed on as it is read would reach
// players ahead of the pictures of its time.
#pragma once

#include <atomic>
#include <deque>
#include <future>
#include <thread>

#include <memory>
#include <optional>
#include <vector>

#include "ByteQueue.h"
#include "MediaFrame.h"
#include "PsAudioTap.h"
#include "TsContinuity.h"
#include "TsPesGate.h"
#include "media/MediaHeader.h"
#include "media/nal/PictureClock.h"

struct AVFormatContext;
struct AVPacket;

namespace morvex {

class DemuxFrameSource : public FrameSource {
public:
    // systemFormat: SYSTEM_MPEG2_PS or SYSTEM_MPEG2_TS.
    DemuxFrameSource(const MediaHeader& header, FrameSink& sink);
    ~DemuxFrameSource() override;

    int32_t Push(const uint8_t* data, std::size_t size) override;
    // Ends the demuxer's input and waits (a few seconds at most) for it to hand on what was
    // queued; the next input starts a new demuxer.
    void Finish() override;
    void Close() override;

private:
    static constexpr int64_t kNoTime = media::PictureClock::kNoTime;

    struct Timing {
        bool known = false;
        int64_t lastDts = 0;     // on the output's time line
        int64_t lastPts = 0;     // the latest presentation time so far, on the output's time line
        int64_t step = 3600;     // 90 kHz ticks between frames until two stamps show the pace
        int64_t lastLength = 0;  // how long the latest frame lasts
        uint64_t run = 0;        // the number of the run of input times this kind is in
        int64_t offset = 0;      // that run's shift, once a later run has begun
    };

    // Input state of a new demuxer: a fresh program stream tap.
    void BeginStream();
    static int ReadPacket(void* opaque, uint8_t* buffer, int size);
    // The demuxer's next bytes, 0 at the end of the input: what the tap or the gate passed on.
    std::size_t ReadInput(uint8_t* out, std::size_t size);
    // `count` bytes of input (0 at its end) through the tap, whose audio is handed on as it is
    // found, or through the transport stream's continuity mending and PES gate.
    void TakeProgramStream(std::size_t count);
    void TakeTransportStream(std::size_t count);
    void Run();
    void Demux(AVFormatContext* context);
    void Forward(AVFormatContext* context, const AVPacket& packet);
    void ForwardTapped(PesAudio& audio);
    // Hands on the tapped sound that stood in the stream before `position` of the demuxer's
    // bytes.
    void ForwardTappedBefore(int64_t position);
    void ForwardOldestTapped();
    // Times the frame (kNoTime when a stamp is absent; a picture without a presentation time
    // gets it from its count, read by `clock`) and hands it to the sink; a frame before the
    // first stamp of its kind is dropped.
    void Emit(MediaFrame& frame, Timing& timing, int64_t dts, int64_t pts,
              media::PictureClock* clock = nullptr,
              const std::optional<media::PictureOrder::Count>& count = std::nullopt);
    // The shift onto the output's time line of a stamp of `timing`'s kind: a stamp that goes back
    // (a recording played again from its start, a clock that wrapped) begins a new run, which
    // presents its first frame (`pts`, or `dts` when unstamped) one frame after the latest frame
    // shown of either kind. Pictures of a new run wait for its first key picture: the pictures
    // they refer to are not those decoded before.
    int64_t RunOffset(Timing& timing, int64_t dts, int64_t pts);

    MediaHeader m_header;
    Timing m_videoTiming;
    Timing m_audioTiming;
    // The latest run of input times and the shift of its stamps; both kinds use the same shift
    // for a run, so they stay in step.
    uint64_t m_latestRun = 0;
    int64_t m_latestOffset = 0;
    bool m_videoAwaitsKey = false;
    media::PictureClock m_h264Clock{media::NalCodec::H264};
    media::PictureClock m_h265Clock{media::NalCodec::H265};
    FrameSink& m_sink;
    ByteQueue m_queue;
    std::unique_ptr<PsAudioTap> m_tap;  // program streams only
    TsContinuity m_continuity;          // transport streams only
    TsPesGate m_gate;                   // transport streams only
    std::vector<uint8_t> m_input;
    std::vector<uint8_t> m_demuxBytes;  // what was passed on and the demuxer has not read
    std::size_t m_demuxRead = 0;
    int64_t m_demuxPassed = 0;  // the demuxer's bytes before m_demuxBytes, since BeginStream
    // Sound taken out by the tap and where it stood among the demuxer's bytes, oldest first.
    std::deque<std::pair<int64_t, PesAudio>> m_tapped;
    bool m_inputEnded = false;
    std::atomic<bool> m_closing{false};
    bool m_closed = false;
    std::thread m_thread;
    std::future<void> m_runEnded;
};

}  // namespace morvex
