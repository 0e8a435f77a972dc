// A "TOV" file read back: the media header naming the codecs, then the native block stream, whose
// video groups become picture packets and whose audio blocks become audio packets, timed by the
// groups' time stamps.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "input/HeadedFile.h"
#include "input/PacketSource.h"
#include "media/MediaHeader.h"
#include "media/native/NativeBlockFormat.h"

namespace trevox {

class NativePacketSource : public PacketSource {
public:
    // Null when the file does not hold a block stream after its header.
    static std::unique_ptr<NativePacketSource> Open(const std::string& path,
                                                    const MediaHeader& header);
    ~NativePacketSource() override;

    const AVCodecParameters* Video() const override { return m_video; }
    const AVCodecParameters* Audio() const override { return m_audio; }
    AVRational VideoTimeBase() const override { return AVRational{1, 1000}; }
    AVRational AudioTimeBase() const override { return AVRational{1, 1000}; }
    double FrameRate() const override { return m_frameRate; }
    int32_t SysFormat() const override;
    int64_t DurationMs() const override { return m_durationMs; }
    int ReadPacket(AVPacket* packet, bool& video) override;
    double ReadFraction() const override;

private:
    NativePacketSource() = default;
    // The next group; `payload` null passes over the payloads.
    bool ReadGroup(media::GroupHeader& group, std::vector<uint8_t>* payload,
                   std::vector<uint32_t>& blockSizes, uint16_t& blockType);
    // Time stamps of the next video picture or audio block, in milliseconds.
    void TimeVideo(const media::GroupHeader& group, AVPacket* packet);
    bool Scan();

    HeadedFile m_file;
    AVCodecParameters* m_video = nullptr;
    AVCodecParameters* m_audio = nullptr;
    double m_frameRate = 0.0;
    int64_t m_durationMs = 0;
    // Audio blocks of the group read last, handed out one by one.
    std::vector<std::vector<uint8_t>> m_pendingAudio;
    int64_t m_pendingAudioMs = 0;
    int m_audioBytesPerSecond = 8000;
    // A recorder's stream leaves the group times 0: pictures are then timed by the frame rate and
    // sound by its byte count.
    bool m_timed = false;
    int64_t m_videoGroups = 0;
    int64_t m_audioBytes = 0;
};

}  // namespace trevox
