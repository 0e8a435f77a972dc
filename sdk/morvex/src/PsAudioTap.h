// Program stream bytes on their way to the demuxer: a general demuxer takes every audio stream
// id for MPEG audio, so G.711, G.722.1 and the other audio that the stream map (or, without a
// map, the media header) names are taken out here as PES payloads; MPEG audio, AAC, video and
// everything else passes on unchanged. One owner thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace morvex {

struct PesAudio {
    uint16_t codec = 0;  // the AudioCodec code of its stream
    int64_t pts = -1;    // 90 kHz; -1 when the packet has none
    // Where it stood among the bytes passed on to the demuxer: the size of Split's `demux` then.
    std::size_t demuxOffset = 0;
    std::vector<uint8_t> data;
};

class PsAudioTap {
public:
    // `headerAudioCodec`: the codec of audio streams that no stream map names.
    explicit PsAudioTap(uint16_t headerAudioCodec) : m_headerAudioCodec(headerAudioCodec) {}

    // Takes the next input bytes: appends what the demuxer reads to `demux` and the audio
    // packets taken out to `audio`, in stream order. A packet cut off waits for more input.
    void Split(const uint8_t* data, std::size_t size, std::vector<uint8_t>& demux,
               std::vector<PesAudio>& audio);
    // The input ended: what still waits is a packet cut off by the end, which goes. The demuxer
    // would hand on what there is of it as a whole frame, and say the packet was corrupt.
    void Finish();

private:
    // Handles the packet at the front of the pending bytes; false when more input is needed.
    bool SplitOne(std::vector<uint8_t>& demux, std::vector<PesAudio>& audio);
    void PassOn(std::size_t count, std::vector<uint8_t>& demux);
    // The codec of an audio stream id that this tap takes out; 0 for one that passes on.
    uint16_t TakenCodec(uint8_t streamId) const;

    const uint16_t m_headerAudioCodec;
    std::map<uint8_t, uint16_t> m_mapped;  // stream id -> codec, from the newest stream map
    bool m_haveMap = false;
    std::vector<uint8_t> m_pending;
    std::size_t m_pos = 0;  // where the unread pending bytes begin
};

}  // namespace morvex
