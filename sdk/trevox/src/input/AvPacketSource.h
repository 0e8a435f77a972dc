// A source read through libavformat from a ByteReader: the containers FFmpeg knows, and our
// recordings (the stream after the media header), where the program stream map tells G.711 from
// MPEG audio. H.264 comes out in Annex B whatever the container stores.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
}

#include "input/ByteReader.h"
#include "input/PacketSource.h"
#include "input/SourceTimeLine.h"
#include "input/TransportProgramMap.h"

struct AVFormatContext;
struct AVIOContext;
struct AVBSFContext;

namespace trevox {

class AvPacketSource : public PacketSource {
public:
    struct Options {
        std::string formatName;  // forces a demuxer ("mpeg", "mpegts"); empty probes
        bool live = false;       // keeps the opening short: a live stream has no end to look at
        // From a media header: the audio parameters of the recorders' audio in a program stream
        // (0: defaults).
        int audioSampleRate = 0;
        int audioChannels = 0;
    };

    // Null when nothing playable is found.
    static std::unique_ptr<AvPacketSource> Open(std::unique_ptr<ByteReader> reader,
                                                const Options& options);
    ~AvPacketSource() override;

    const AVCodecParameters* Video() const override;
    const AVCodecParameters* Audio() const override;
    AVRational VideoTimeBase() const override;
    AVRational AudioTimeBase() const override;
    double FrameRate() const override;
    double TickRate() const override;
    int32_t SysFormat() const override;
    int64_t DurationMs() const override;
    bool StampsMayJump() const override { return m_timeLine.has_value(); }
    int ReadPacket(AVPacket* packet, bool& video) override;
    double ReadFraction() const override;
    int64_t IndexedVideoPackets() const override;
    bool EndsInsideAPicture() const override { return m_endsInsideAPicture; }

private:
    AvPacketSource() = default;
    int ReadStreamPacket(AVPacket* packet, bool& video);
    static int ReadCallback(void* opaque, uint8_t* buffer, int size);
    static int64_t SeekCallback(void* opaque, int64_t offset, int whence);
    void LookForPrivateTypes(const Options& options);
    void LookForCutEnd();
    void NoteStreamType(uint8_t streamType, int pid);
    void NotePrivatePictures(const TransportStreamEntry& entry, const uint8_t* bytes);
    bool TypeRawPictures();
    void TypeTransportStreams();
    void DescribeMappedAudio(AVCodecParameters* audio, const Options& options);
    bool OpenAnnexB();

    std::unique_ptr<ByteReader> m_reader;
    AVIOContext* m_io = nullptr;
    AVFormatContext* m_format = nullptr;
    AVBSFContext* m_annexB = nullptr;         // MP4-style H.264 to Annex B
    AVCodecParameters* m_videoPar = nullptr;  // after the Annex B filter
    int m_videoIndex = -1;
    int m_audioIndex = -1;
    // Codecs named by the stream's map; the PIDs of a transport stream's, -1 in a program stream.
    AVCodecID m_mappedAudio = AV_CODEC_ID_NONE;
    AVCodecID m_mappedVideo = AV_CODEC_ID_NONE;
    int m_mappedAudioPid = -1;
    int m_mappedVideoPid = -1;
    // AAC found in a program stream's MPEG audio stream, which no map names.
    AVCodecID m_unmappedAudio = AV_CODEC_ID_NONE;
    std::string m_prefix;  // bytes read while looking for the map, read again by the demuxer
    size_t m_prefixPos = 0;
    bool m_endsInsideAPicture = false;
    std::vector<uint16_t> m_cutPids;  // a transport stream's, whose end cuts their PES packet
    unsigned m_streamsSeen = 0;       // the demuxer's streams looked at for discarding
    std::optional<SourceTimeLine> m_timeLine;  // a container whose clock may jump
};

}  // namespace trevox
