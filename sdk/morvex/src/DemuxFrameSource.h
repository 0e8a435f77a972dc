// Program or transport stream input: a thread (started by the first input) runs the FFmpeg demuxer
// over the bytes that MORVEX_InputData queues and hands every H.264/H.265 picture and audio frame
// to the sink.
#pragma once

#include <atomic>
#include <thread>

#include "ByteQueue.h"
#include "MediaFrame.h"
#include "media/MediaHeader.h"

struct AVFormatContext;
struct AVPacket;

namespace morvex {

class DemuxFrameSource : public FrameSource {
public:
    // systemFormat: SYSTEM_MPEG2_PS or SYSTEM_MPEG2_TS.
    DemuxFrameSource(const MediaHeader& header, FrameSink& sink);
    ~DemuxFrameSource() override;

    int32_t Push(const uint8_t* data, std::size_t size) override;
    void Close() override;

private:
    static int ReadPacket(void* opaque, uint8_t* buffer, int size);
    void Run();
    void Demux(AVFormatContext* context);
    void Forward(AVFormatContext* context, const AVPacket& packet);

    struct Timing {
        bool known = false;
        int64_t lastDts = 0;
        int64_t step = 3600;  // 90 kHz ticks between frames until two stamps show the pace
    };

    MediaHeader m_header;
    Timing m_videoTiming;
    Timing m_audioTiming;
    FrameSink& m_sink;
    ByteQueue m_queue;
    std::atomic<bool> m_closing{false};
    std::thread m_thread;
};

}  // namespace morvex
