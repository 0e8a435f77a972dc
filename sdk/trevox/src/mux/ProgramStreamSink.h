// Our recording: the media header naming the codecs, then the program stream that sdk/media
// writes, whose map names every stream by its stream type (G.711, G.722, G.726 and PCM among
// them, which a general demuxer would take for MPEG audio).
#pragma once

#include <vector>

#include "media/ps/ProgramStreamWriter.h"
#include "mux/FileWriter.h"
#include "mux/OutputSink.h"

namespace trevox {

class ProgramStreamSink : public OutputSink {
public:
    bool Open(const std::string& path, const OutputStreams& streams) override;
    bool Write(bool video, const AVPacket& packet) override;
    bool Close() override;
    int64_t BytesWritten() const override { return m_file.BytesWritten(); }

private:
    FileWriter m_file;
    media::ProgramStreamWriter m_writer;
    int m_video = -1;
    int m_audio = -1;
    std::vector<uint8_t> m_buffer;
};

}  // namespace trevox
