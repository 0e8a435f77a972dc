// Our RTP file read back as a source: the packets of each channel go through sdk/media's
// unpacker for the codec its media header names (H.264, H.265 or JPEG video; G.711 or AAC sound)
// and come out as access units timed by their RTP clocks. Streams of other codecs are left out.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "input/HeadedFile.h"
#include "input/PacketSource.h"
#include "media/MediaHeader.h"
#include "media/rtp/RtpUnpacker.h"

struct AVBSFContext;

namespace trevox {

class RtpFilePacketSource : public PacketSource {
public:
    // Null when neither stream can be unpacked.
    static std::unique_ptr<RtpFilePacketSource> Open(const std::string& path,
                                                     const MediaHeader& header);
    ~RtpFilePacketSource() override;

    const AVCodecParameters* Video() const override { return m_videoPar; }
    const AVCodecParameters* Audio() const override { return m_audioPar; }
    AVRational VideoTimeBase() const override { return AVRational{1, 90000}; }
    AVRational AudioTimeBase() const override { return AVRational{1, m_audioClock}; }
    double FrameRate() const override { return m_frameRate; }
    int32_t SysFormat() const override;
    int64_t DurationMs() const override { return m_durationMs; }
    int ReadPacket(AVPacket* packet, bool& video) override;
    double ReadFraction() const override;

private:
    struct Stream {
        std::unique_ptr<media::RtpUnpacker> unpacker;
        bool haveFirst = false;
        uint32_t first = 0;
    };

    RtpFilePacketSource() = default;
    bool ReadRecord();
    bool PullUnit(Stream& stream, bool video, AVPacket* packet);
    void LearnPictureSize(const media::AccessUnit& unit);
    bool FindPictureSize(const std::string& videoName, const std::string& audioName);
    // A fresh unpacker for the video the header names; null for one without.
    std::unique_ptr<media::RtpUnpacker> MakeVideoUnpacker(const std::string& videoName) const;
    bool AddHuffmanTables(AVPacket* packet);

    HeadedFile m_file;
    AVBSFContext* m_jpegTables = nullptr;  // JPEG pictures from RTP lack their Huffman tables
    Stream m_video;
    Stream m_audio;
    AVCodecParameters* m_videoPar = nullptr;
    AVCodecParameters* m_audioPar = nullptr;
    int m_audioClock = 8000;
    double m_frameRate = 0.0;
    int64_t m_durationMs = 0;
    bool m_ended = false;
};

}  // namespace trevox
