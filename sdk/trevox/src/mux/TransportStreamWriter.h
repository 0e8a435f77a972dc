// Writes an MPEG-2 transport stream (ISO/IEC 13818-1 2.4) of one program with up to one video and
// one audio stream, named in the program map by the stream types our readers know (the private
// ones of the recorders included), which a general muxer would not write. PAT and PMT open the
// stream and come again before every video key frame; the PCR rides on the video (else audio)
// stream. One owner thread; bytes go to the caller's buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace trevox {

class TransportStreamWriter {
public:
    // Stream types 0 leave that stream out. `aacConfig`: the AudioSpecificConfig of raw AAC
    // frames, each then written with an ADTS header.
    TransportStreamWriter(uint8_t videoType, uint8_t audioType, std::vector<uint8_t> aacConfig);

    // Appends the packets of one coded frame. Time stamps in 90 kHz, -1 when unknown.
    void WriteFrame(bool video, const uint8_t* data, size_t size, int64_t pts, int64_t dts,
                    bool keyFrame, std::vector<uint8_t>& out);

private:
    void WriteTables(std::vector<uint8_t>& out);
    void WriteSection(uint16_t pid, const std::vector<uint8_t>& section, std::vector<uint8_t>& out);
    void WritePes(uint16_t pid, const std::vector<uint8_t>& pes, bool withPcr, int64_t pcr,
                  std::vector<uint8_t>& out);

    uint8_t m_videoType;
    uint8_t m_audioType;
    std::vector<uint8_t> m_aacConfig;
    uint8_t m_continuity[3] = {};  // tables, video, audio
    uint8_t m_patContinuity = 0;
    bool m_tablesWritten = false;
};

}  // namespace trevox
