// One opened medium: libavformat over a ByteSource, with the video and audio stream chosen.
// Owned by one thread at a time (the opener, then the play thread or the index worker).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
}

#include "input/ByteSource.h"

struct AVCodecParameters;
struct AVFormatContext;
struct AVInputFormat;
struct AVIOContext;
struct AVPacket;
struct AVStream;

namespace kinetra {

// What the probe of a medium learnt about its video, so that another reader of the same medium
// can do without probing it again. Plain data, any thread.
struct VideoProbe {
    const AVInputFormat* format = nullptr;
    int index = -1;
    std::shared_ptr<const AVCodecParameters> codec;
    double frameRate = 25.0;
};

class Demuxer {
public:
    // `formatName` forces a demuxer ("mpeg", "mpegts"); empty probes the data. `live` keeps the
    // opening short, as a live stream has no end to look at. Null when nothing playable is found;
    // `error` then holds a KNTR4_ERR_ code.
    static std::unique_ptr<Demuxer> Open(std::shared_ptr<ByteSource> source,
                                         const std::string& formatName, bool live, uint32_t& error);
    // Opens the medium `probe` was taken from again, for its video alone. Where the container
    // declares its streams in its header the probe's findings are taken over; where it makes them
    // known only as they come (program and transport streams), it is probed as Open does.
    static std::unique_ptr<Demuxer> OpenVideo(std::shared_ptr<ByteSource> source,
                                              const std::string& formatName,
                                              const VideoProbe& probe, uint32_t& error);
    ~Demuxer();
    Demuxer(const Demuxer&) = delete;
    Demuxer& operator=(const Demuxer&) = delete;

    AVStream* VideoStream() const;  // null without video
    AVStream* AudioStream() const;  // null without audio
    // Next packet of the video or audio stream into `packet`; false at the end or on a read error.
    bool ReadPacket(AVPacket* packet);
    // Puts the read position at or before the video picture with time stamp `pts`.
    bool SeekVideo(int64_t pts);
    bool SeekByte(int64_t pos);
    bool Rewind();
    // Program and transport streams seek exactly only by byte: their time stamps are found by
    // searching the file, and many pictures carry none.
    bool SeeksByByte() const;

    // Whether the medium is one still picture (a JPEG, a PNG) that an image reader took: no
    // recording, whatever its name says.
    bool IsStillPicture() const;
    int64_t DurationMs() const;  // 0 when unknown
    int64_t StartPts() const;    // first video time stamp in the video time base, 0 when unknown
    double FrameRate() const;    // pictures per second, 25 when the medium does not say
    VideoProbe ProbedVideo() const;  // on the thread that opened it, before any other reads
    int64_t CreationTimeUs() const;  // recorder start from the container, 0 when absent
    // The sample rate and channel count of a G.711 stream of a program stream, as a media header
    // gives them (0 keeps a value). Before the audio is decoded.
    void SetAudioFormat(int sampleRate, int channels);

private:
    Demuxer() = default;
    // The I/O and format contexts over `source`, before the container is opened; null without
    // memory.
    static std::unique_ptr<Demuxer> Create(std::shared_ptr<ByteSource> source, bool live);
    bool OpenContainer(const AVInputFormat* format);
    bool Probe();
    // Takes the video stream and its parameters from `probe`; false when the container does not
    // declare that stream itself.
    bool TakeVideo(const VideoProbe& probe);
    static int ReadCallback(void* opaque, uint8_t* buffer, int size);
    static int64_t SeekCallback(void* opaque, int64_t offset, int whence);
    // Reads the first bytes (kept to be read again) for a program stream map naming G.711 audio.
    void LookForG711();
    void GiveG711Defaults();

    std::shared_ptr<ByteSource> m_source;
    AVIOContext* m_io = nullptr;
    AVFormatContext* m_format = nullptr;
    int m_videoIndex = -1;
    int m_audioIndex = -1;
    int64_t m_openBudget = -1;            // bytes a live opening may still read, -1 without a limit
    std::vector<uint8_t> m_prefix;        // the first bytes, read before libavformat saw them
    size_t m_prefixPos = 0;               // how many of them libavformat has read
    AVCodecID m_g711 = AV_CODEC_ID_NONE;  // the codec of the G.711 audio the map names
};

}  // namespace kinetra
