// The containers libavformat writes as they are: MP4, MOV, 3GP, AVI and FLV. G.711 in an MP4 or
// 3GP file goes into QuickTime-style sample entries ("alaw", "ulaw") under the file's own brand,
// since the MP4 muxer refuses them.
#pragma once

#include "mux/OutputSink.h"

struct AVFormatContext;

namespace trevox {

class AvFormatSink : public OutputSink {
public:
    explicit AvFormatSink(Container container) : m_container(container) {}
    ~AvFormatSink() override;

    bool Open(const std::string& path, const OutputStreams& streams) override;
    bool Write(bool video, const AVPacket& packet) override;
    bool Close() override;
    int64_t BytesWritten() const override;

private:
    AVRational TimeBaseOf(const AVCodecParameters* par, AVRational frameRate) const;
    bool AddStream(const AVCodecParameters* par, AVRational frameRate, int& index);
    bool WriteEmptyStart(int index);
    // `result` of a libavformat call, its failure noted.
    int Noted(int result) const;
    void Release();

    Container m_container;
    AVFormatContext* m_format = nullptr;
    int m_videoIndex = -1;
    int m_audioIndex = -1;
    bool m_headerWritten = false;
    int64_t m_lastDts[2] = {INT64_MIN, INT64_MIN};
};

}  // namespace trevox
