// ffmpeg's libraries doing in this process what the ffmpeg tool does for a first picture: open
// and probe a file, then decode its first picture, or seek back to the key picture before a time
// and decode up to the picture of that time (as -ss does), so that its figures hold no process
// start-up and are taken the way the player's are. Not thread-safe; one per measurement.
#pragma once

#include <cstdint>
#include <string>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;

namespace bench {

class PeerDecode {
public:
    PeerDecode() = default;
    ~PeerDecode();
    PeerDecode(const PeerDecode&) = delete;
    PeerDecode& operator=(const PeerDecode&) = delete;

    // Opens and probes `path` and opens its video decoder with its own thread count.
    bool Open(const std::string& path);
    // Decodes the next picture.
    bool FirstPicture();
    // Decodes the picture shown at `ms` from the start.
    bool SeekPicture(int64_t ms);

private:
    // Decodes until a picture at `pts` or later comes; false at the end or on an error.
    bool DecodeUntil(int64_t pts);

    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_decoder = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    int m_stream = -1;
};

}  // namespace bench
