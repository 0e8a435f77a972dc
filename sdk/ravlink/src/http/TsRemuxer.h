// Re-multiplexes the first video and the first audio stream of an input, when a transport stream
// can carry them, into an MPEG-2 transport stream whose bytes go to a sink as they are written.
// The input's stamps are carried on across jumps (a source that loops, an encoder restart, a
// playlist's discontinuity, the 33-bit wrap), so that its time line never goes back. Used by one
// source's reader thread (set up by its opening thread before that starts).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "media/MediaHeader.h"
#include "media/StampRuns.h"

struct AVFormatContext;
struct AVPacket;
struct AVStream;

namespace ravlink {

class TsRemuxer {
public:
    using Sink = std::function<void(const uint8_t* data, int size)>;

    explicit TsRemuxer(Sink sink) : m_sink(std::move(sink)) {}
    ~TsRemuxer();
    TsRemuxer(const TsRemuxer&) = delete;
    TsRemuxer& operator=(const TsRemuxer&) = delete;

    // Chooses the streams and prepares the muxer; false when the input has none it can carry.
    bool Setup(const AVFormatContext& input);
    // Describes the chosen streams; valid after Setup.
    const MediaHeader& Header() const { return m_header; }
    bool WriteHeader();
    // Writes a packet of a chosen stream; false when the packet is of no chosen stream, cannot be
    // placed on the time line (unstamped before its stream's first stamp) or the muxer refuses it
    // (it is dropped).
    bool Write(AVPacket* packet);
    // Flushes what the muxer still holds at the end of the stream.
    void Finish();

private:
    static int WriteBytes(void* remuxer, uint8_t* data, int size);
    bool AddStream(int inputIndex);
    // Moves the packet's stamps onto the output's time line, in 90 kHz; false when it has no place.
    bool Place(AVPacket* packet, const AVStream& stream);

    Sink m_sink;
    AVFormatContext* m_output = nullptr;
    const AVFormatContext* m_input = nullptr;  // outlives the remuxer's use of it
    std::vector<int> m_outputIndex;            // per input stream: its output stream, or -1
    MediaHeader m_header;
    media::StampRuns m_stamps;
};

}  // namespace ravlink
