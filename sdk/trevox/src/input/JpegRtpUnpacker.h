// RFC 2435: JPEG pictures out of RTP packets. Each picture's fragments are joined in order and
// given back the headers the packets leave out (quantisation tables sent in band, frame and scan
// headers, restart interval), so a decoder takes them as baseline JPEG; the standard Huffman
// tables follow from the caller (FFmpeg's mjpeg2jpeg filter). Tables derived from a Q below 128
// are not rebuilt: such pictures are dropped. One owner thread.
#pragma once

#include <cstdint>
#include <vector>

#include "media/rtp/RtpUnpacker.h"

namespace trevox {

class JpegRtpUnpacker : public media::RtpUnpacker {
protected:
    bool OnPacket(const media::RtpPacket& packet, bool lostBefore) override;
    void OnFlush() override;

private:
    bool StartPicture(const media::RtpPacket& packet, const uint8_t*& payload, size_t& size);
    void FinishPicture(uint32_t timestamp);
    void Drop();

    std::vector<uint8_t> m_scan;  // entropy-coded data of the picture being joined
    std::vector<uint8_t> m_tables;
    uint8_t m_type = 0;
    uint16_t m_width = 0;
    uint16_t m_height = 0;
    uint16_t m_restartInterval = 0;
    bool m_collecting = false;
};

}  // namespace trevox
