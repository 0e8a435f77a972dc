// Re-multiplexes the first video and the first audio stream of an input, when a transport stream
// can carry them, into an MPEG-2 transport stream whose bytes go to a sink as they are written.
// A kind of stream the input lacked at the start and names later (a camera whose sound starts
// seconds after its pictures announces it in a later program map) is taken on when its first
// packet comes: the output ends what it holds and starts again with both, under a new header.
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
struct AVIOContext;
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
    // Describes the chosen streams; valid after Setup, and again after Adopt started anew.
    const MediaHeader& Header() const { return m_header; }
    // False when the muxer refuses the streams; then nothing more is written.
    bool WriteHeader();
    // Looks once at each stream the input found after Setup, on its first packet: true when it
    // was of a kind the output lacked, which the output now carries after what it held went out
    // (the caller announces the new Header and writes it before the packet).
    bool Adopt(const AVPacket& packet);
    // Writes a packet of a chosen stream; false when the packet is of no chosen stream, cannot be
    // placed on the time line (unstamped before its stream's first stamp) or the muxer refuses it
    // (it is dropped).
    bool Write(AVPacket* packet);
    // Flushes what the muxer still holds at the end of the stream.
    void Finish();

private:
    static int WriteBytes(void* remuxer, uint8_t* data, int size);
    // A muxer for the chosen streams over the sink; `sample` is a packet of a stream that the
    // input has not probed, whose own header tells what its parameters do not.
    bool StartOutput(const AVPacket* sample);
    void FreeOutput();
    bool AddStream(int inputIndex, const AVPacket* sample);
    // Moves the packet's stamps onto the output's time line, in 90 kHz; false when it has no place.
    bool Place(AVPacket* packet, const AVStream& stream);

    Sink m_sink;
    AVFormatContext* m_output = nullptr;
    AVIOContext* m_io = nullptr;               // the sink's, kept across outputs
    const AVFormatContext* m_input = nullptr;  // outlives the remuxer's use of it
    int m_video = -1;                          // the chosen input streams, or -1
    int m_audio = -1;
    // Per input stream: its output stream, kNotCarried, or kUnseen until Adopt looked at it.
    std::vector<int> m_outputIndex;
    MediaHeader m_header;
    media::StampRuns m_stamps;
};

}  // namespace ravlink
