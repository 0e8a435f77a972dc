// Writes the suite's MPEG-2 program stream from encoded packets: a pack header before every
// packet, the system header and the program stream map (naming each stream by its stream type)
// at the start and before every video key frame, then the packet's PES packets.
// One owner thread per instance; bytes go to the caller's buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace media {

struct EncodedPacket {
    const uint8_t* data = nullptr;
    // H.264/H.265: Annex B. AAC: raw frames (given the AudioSpecificConfig) or ADTS frames.
    // G.711 and the other audio: the coded bytes.
    std::size_t size = 0;
    int64_t pts = -1;  // 90 kHz; -1 when unknown
    int64_t dts = -1;  // 90 kHz; -1 when equal to pts
    bool keyFrame = false;
};

class ProgramStreamWriter {
public:
    ProgramStreamWriter();
    ~ProgramStreamWriter();
    ProgramStreamWriter(const ProgramStreamWriter&) = delete;
    ProgramStreamWriter& operator=(const ProgramStreamWriter&) = delete;

    // Adds a stream before the first packet; returns its index, or -1 for a code without a
    // stream type, a 17th video or 33rd audio stream, or after the first packet.
    int AddVideoStream(uint16_t videoCodec);
    // `aacConfig`: the AudioSpecificConfig of an AAC stream whose packets are raw frames; each is
    // then written with an ADTS header so that readers can decode it.
    int AddAudioStream(uint16_t audioCodec, const std::vector<uint8_t>& aacConfig = {});

    // Appends one packet of `stream` to `out`. False (nothing written) for an unknown stream or
    // an empty packet.
    bool WritePacket(int stream, const EncodedPacket& packet, std::vector<uint8_t>& out);
    // Appends the program end code.
    void WriteEnd(std::vector<uint8_t>& out);

private:
    struct Stream;
    std::vector<Stream> m_streams;
    bool m_started = false;
    int64_t m_lastScr = 0;
};

}  // namespace media
