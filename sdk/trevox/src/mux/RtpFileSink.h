// Our RTP file: the media header (system format 4) naming the codecs, then every RTP packet framed
// as on an interleaved RTSP connection: '$', the channel (0 video, 1 audio), the length (16 bits,
// big-endian) and the packet. libavformat's RTP packetisers cut the packets (RFC 6184 H.264,
// RFC 2435 JPEG, RFC 3640 AAC, RFC 2250 MPEG audio, RFC 3551 G.711, G.722, G.726 and L16).
#pragma once

#include "mux/FileWriter.h"
#include "mux/OutputSink.h"

struct AVFormatContext;

namespace trevox {

class RtpFileSink : public OutputSink {
public:
    ~RtpFileSink() override;
    bool Open(const std::string& path, const OutputStreams& streams) override;
    bool Write(bool video, const AVPacket& packet) override;
    bool Close() override;
    int64_t BytesWritten() const override { return m_file.BytesWritten(); }

private:
    struct Channel {
        RtpFileSink* owner = nullptr;
        uint8_t number = 0;
        AVFormatContext* format = nullptr;
    };
    static int WritePacket(void* opaque, uint8_t* data, int size);
    bool OpenChannel(Channel& channel, const AVCodecParameters* par, uint8_t number);
    void CloseChannel(Channel& channel);

    FileWriter m_file;
    Channel m_video;
    Channel m_audio;
    bool m_swapPcm = false;  // L16 is big-endian on the wire
    bool m_failed = false;
};

}  // namespace trevox
