// Transport stream output: the FFmpeg MPEG-TS muxer writes each frame into memory and the bytes
// go out as one packet per frame, marked as a key frame where a segment may begin (the muxer
// repeats PAT and PMT before every key frame). AAC goes as ADTS, the form the stream type declares:
// raw frames (RTP's, FLV's) get the header of the configuration the media header describes, with
// the channels each frame holds.
#pragma once

#include <memory>
#include <vector>

#include "MediaFrame.h"
#include "PacketOutput.h"
#include "media/MediaHeader.h"

struct AVFormatContext;

namespace morvex {

class TsFrameSink : public FrameSink {
public:
    // Null when the header names no video codec this muxer carries or the muxer fails.
    static std::unique_ptr<TsFrameSink> Create(const MediaHeader& header, PacketOutput& output);
    ~TsFrameSink() override;

    void Put(const MediaFrame& frame) override;

private:
    explicit TsFrameSink(PacketOutput& output) : m_output(output) {}
    bool Open(const MediaHeader& header);
    static int WritePacket(void* opaque, uint8_t* data, int size);

    PacketOutput& m_output;
    AVFormatContext* m_context = nullptr;
    int m_audioStream = -1;
    bool m_aac = false;
    std::vector<uint8_t> m_aacConfig;  // what a raw AAC frame's ADTS header says
    bool m_headerWritten = false;
    int64_t m_lastDts = 0;
    int64_t m_offset = 0;  // added to every time after the source started over
    bool m_haveDts = false;
    std::vector<uint8_t> m_written;
};

}  // namespace morvex
