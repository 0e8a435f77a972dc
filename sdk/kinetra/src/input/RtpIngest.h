// Whole RTP packets of one session turned into our program stream for the port's demuxer: one
// unpacker per medium, found by payload type, and each unit written with its time stamp in 90 kHz.
// The media come from a session description, or from a media header that names the codecs.
// Thread-safe (one packet at a time).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "media/MediaHeader.h"
#include "media/ps/ProgramStreamWriter.h"
#include "media/rtp/RtpUnpacker.h"

namespace kinetra {

class StreamBuffer;

class RtpIngest {
public:
    // Null when the description holds no medium that can be unpacked.
    static std::unique_ptr<RtpIngest> FromSdp(const char* text, size_t length);
    // Null when the header names no codec that can be unpacked.
    static std::unique_ptr<RtpIngest> FromHeader(const MediaHeader& header);
    ~RtpIngest();

    // One whole RTP packet; its finished units go to `out`. A KNTR4_ERR_ code: PARAM for a packet
    // that is no RTP or that its medium's packetisation refuses, BUFFER_FULL when `out` cannot
    // take the units now (they are dropped). Packets of other payload types are passed over.
    uint32_t Input(const uint8_t* data, size_t size, StreamBuffer& out);

private:
    struct Medium {
        int payloadType = -1;  // -1: the first packet of an unclaimed type claims it
        bool video = false;
        uint32_t clockRate = 90000;
        std::unique_ptr<media::RtpUnpacker> unpacker;
        int stream = -1;                     // in the program stream
        std::vector<uint8_t> parameterSets;  // Annex B, put before every key unit
        bool started = false;
        uint32_t lastTimestamp = 0;
        int64_t extended = 0;  // time stamp since the first packet, unwrapped
    };

    RtpIngest() = default;
    bool AddMedium(Medium medium, uint16_t codec, const std::vector<uint8_t>& aacConfig);
    Medium* MediumFor(uint8_t payloadType);
    static int64_t Pts90k(Medium& medium, uint32_t timestamp);

    std::mutex m_mutex;
    std::vector<Medium> m_media;
    media::ProgramStreamWriter m_writer;
    std::vector<uint8_t> m_bytes;
};

}  // namespace kinetra
