// Program or transport stream input: a thread (started by the first input) runs the FFmpeg demuxer
// over the bytes that MORVEX_InputData queues, but for a packet that the end of the input cuts off,
// and hands every H.264/H.265 picture and every frame of the header's audio codec to the sink.
// Program stream audio that the demuxer would misread (G.711, G.722.1 and the like) is taken out on
// the way by a PsAudioTap and handed on once the demuxer has read up to where it stood: the demuxer
// reads well ahead of the frames it hands out, and sound handed on as it is read would reach
// players ahead of the pictures of its time. Each picture waits for the next: the demuxer's parser
// gives a PES packet's stamp also to the picture before when a start code straddles two packets,
// and only the next picture shows that the stamp is not its own. Frames reach the sink in the order
// of their times across both kinds, whatever order the container stores them in.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <thread>
#include <utility>

#include <memory>
#include <optional>
#include <vector>

#include "ArrivalBound.h"
#include "ByteQueue.h"
#include "MediaFrame.h"
#include "PsAudioTap.h"
#include "TimeOrder.h"
#include "TsContinuity.h"
#include "TsPesGate.h"
#include "media/MediaHeader.h"
#include "media/StampRuns.h"
#include "media/nal/PictureClock.h"

struct AVCodecParameters;
struct AVFormatContext;
struct AVPacket;

namespace morvex {

class DemuxFrameSource : public FrameSource {
public:
    // systemFormat: SYSTEM_MPEG2_PS or SYSTEM_MPEG2_TS. `live`: a camera's stream, whose frames
    // are bounded by their arrival, read from `arrival` (microseconds on a steady clock) as each
    // frame is found.
    DemuxFrameSource(const MediaHeader& header, FrameSink& sink, bool live,
                     std::function<int64_t()> arrival = ArrivalMicroseconds);
    ~DemuxFrameSource() override;

    int32_t Push(const uint8_t* data, std::size_t size) override;
    // Ends the demuxer's input and waits (a few seconds at most) for it to hand on what was
    // queued; the next input starts a new demuxer.
    void Finish() override;
    void Close() override;

private:
    static constexpr int64_t kNoTime = media::PictureClock::kNoTime;
    // A jump of the stamps after this many pictures in step is another stream's start: two
    // seconds at 25 a second.
    static constexpr uint32_t kPicturesInStepBeforeAStream = 50;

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
    // Whether the stream's frames go to the sink: H.264, H.265 and the header's audio codec.
    bool Carries(const AVCodecParameters& stream) const;
    // Keeps the demuxer from reading the streams that appeared since the last call and are not
    // carried.
    void DiscardUncarried(AVFormatContext* context);
    void Forward(AVFormatContext* context, const AVPacket& packet);
    void ForwardTapped(PesAudio& audio);
    // Hands on the tapped sound that stood in the stream before `position` of the demuxer's
    // bytes.
    void ForwardTappedBefore(int64_t position);
    void ForwardOldestTapped();
    // Times the frame (kNoTime when a stamp is absent; a picture without a presentation time
    // gets it from its count, read by `clock`) and hands it to the sink; a frame before the
    // first stamp of its kind is dropped. Pictures after the stamps went back wait for a key
    // picture: the pictures they refer to are not those decoded before.
    void Emit(MediaFrame& frame, int64_t dts, int64_t pts, media::PictureClock* clock = nullptr,
              const std::optional<media::PictureOrder::Count>& count = std::nullopt);
    // A live source's frame, timed on the output's line, moved to follow its arrival: the
    // pictures' line by their decoding times, a picture shown after it is decoded as far as the
    // step scaled; the sound of a stream without pictures so far by its own line.
    void FollowArrival(MediaFrame& frame);
    // Places a live source's sound that waits for the pictures of its time once they came, once
    // it waited kLongestWait of its own, or once it lies that far ahead of them (pictures that
    // stopped or went back); with `all`, at the end of the input, every sound frame waiting.
    void PlaceSoundAhead(bool all);
    // Emits the picture held back, if any, and the sound waiting behind it that the stream
    // stores before `before`; the rest waits for the next picture.
    void EmitHeldPicture(int64_t before = INT64_MAX);
    // Forgets the picture held back and the sound behind it.
    void DropHeldPicture();
    // Whether a live source's sound frame placed at `dts` comes more than TimeOrder::kLongestWait
    // behind the pictures placed, at the pace they come (a clock that races stamps a muxer's
    // distance ten times over): a muxer stored it where the sound resumed after a silence. No
    // player can play it with its pictures, and following its arrival would carry the sound's
    // line away from them.
    bool StaleSound(int64_t dts) const;
    // Whether the pictures from this one on wait for a key picture, by where it was placed.
    void NotePicturePlacement(media::StampRuns::Placement placement);

    // A picture read and counted, with its stamps as the demuxer gave them.
    struct Picture {
        MediaFrame frame;
        int64_t dts;
        int64_t pts;
        media::PictureClock* clock;
        std::optional<media::PictureOrder::Count> count;
        int64_t position;  // of its packet in the demuxer's bytes, -1 where unknown
    };
    // A sound frame read after the picture held back, with its stamps as the demuxer gave them.
    struct Sound {
        MediaFrame frame;
        int64_t dts;
        int64_t pts;
        int64_t position;  // of its packet in the demuxer's bytes
    };

    MediaHeader m_header;
    const bool m_live;
    media::StampRuns m_stamps;
    // Live: where the first frame's stamp and arrival put the line's origin, and each kind's line.
    struct LiveKind {
        LiveLine line;
        int64_t offset = 0;
    };
    const std::function<int64_t()> m_arrival;
    std::optional<ArrivedFrame> m_liveOrigin;  // the output time and arrival (us) of the first
    LiveKind m_liveKinds[2];                   // pictures, sound
    PictureLine m_pictureLine;
    // Live sound stamped past the newest picture, oldest first: where the pictures of its time go
    // is known only once they came.
    std::deque<MediaFrame> m_soundAhead;
    bool m_videoAwaitsKey = false;
    uint32_t m_picturesInStep = 0;         // placed in step since the start or the latest jump
    int64_t m_latestPicture = kNoTime;     // the decoding time of the latest picture placed
    std::optional<Picture> m_heldPicture;  // waits for the next picture's stamps
    // The latest picture's stamps as the demuxer gave them, and how many pictures in a row
    // repeated those of the one before.
    std::pair<int64_t, int64_t> m_pictureStamps{kNoTime, kNoTime};
    uint32_t m_repeatedStamps = 0;
    std::vector<Sound> m_soundAfterHeld;  // program streams: read after the held picture
    media::PictureClock m_h264Clock{media::NalCodec::H264};
    media::PictureClock m_h265Clock{media::NalCodec::H265};
    TimeOrder m_order;  // hands the frames found to the sink
    ByteQueue m_queue;
    std::unique_ptr<PsAudioTap> m_tap;  // program streams only
    TsContinuity m_continuity;          // transport streams only
    TsPesGate m_gate;                   // transport streams only
    std::vector<uint8_t> m_input;
    std::vector<uint8_t> m_demuxBytes;  // what was passed on and the demuxer has not read
    std::size_t m_demuxRead = 0;
    int64_t m_demuxPassed = 0;   // the demuxer's bytes before m_demuxBytes, since BeginStream
    unsigned m_streamsSeen = 0;  // the demuxer's streams that DiscardUncarried has looked at
    // Sound taken out by the tap and where it stood among the demuxer's bytes, oldest first.
    std::deque<std::pair<int64_t, PesAudio>> m_tapped;
    bool m_inputEnded = false;
    std::atomic<bool> m_closing{false};
    bool m_closed = false;
    std::thread m_thread;
    std::future<void> m_runEnded;
};

}  // namespace morvex
