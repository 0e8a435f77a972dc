// A "TOV" file: the media header (system format 1) naming the codecs, then the native block stream
// (NativeBlockFormat.h): one video group per picture (H.264 in Annex B with 4-byte start codes,
// JPEG pictures opening with a comment segment, as the recorders write them) and audio groups of
// 640-byte G.711 or G.722 frames.
#pragma once

#include <vector>

#include "media/native/NativeBlockFormat.h"
#include "mux/FileWriter.h"
#include "mux/OutputSink.h"

namespace trevox {

class NativeBlockSink : public OutputSink {
public:
    bool Open(const std::string& path, const OutputStreams& streams) override;
    bool Write(bool video, const AVPacket& packet) override;
    bool Close() override;
    int64_t BytesWritten() const override { return m_file.BytesWritten(); }

private:
    bool WriteVideo(const AVPacket& packet);
    bool FlushAudio(bool all);
    bool WriteGroup(const media::GroupHeader& group, const std::vector<media::BlockHeader>& blocks,
                    const std::vector<const uint8_t*>& payloads);

    FileWriter m_file;
    uint16_t m_width = 0;
    uint16_t m_height = 0;
    uint32_t m_frameRate = 25;
    bool m_mjpeg = false;
    uint32_t m_sequence = 0;
    std::vector<uint8_t> m_frame;
    std::vector<uint8_t> m_audio;  // bytes not yet framed
    int64_t m_audioStart = -1;     // 90 kHz time of m_audio's first byte
    int m_audioBytesPerSecond = 8000;
};

}  // namespace trevox
