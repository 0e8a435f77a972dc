/*
 * Reads the frame sizes from the AU headers of a packet, then either cuts the data into access
 * units or adds it to a frame being rebuilt. OnPacket chooses: with a fragment open, or a single
 * size larger than the data present, it calls UnpackFragment, otherwise UnpackFrames. The open
 * frame lives in m_fragment between packets and ends complete in Emit or discarded in
 * DropFragment.
 */
#include "rtp/AacRtpUnpacker.h"

#include <utility>

#include "media/sdp/BitReader.h"

namespace media {
namespace {

// Samples per AAC frame: consecutive frames of one packet are this far apart in time.
constexpr uint32_t AAC_FRAME_SAMPLES = 1024;

}  // namespace

bool AacRtpUnpacker::OnPacket(const RtpPacket& packet, bool lostBefore)
{
    // Fragments carry no offset, so a gap cannot be filled. If the loss fell inside a frame, its
    // remaining pieces open a new one that ends short and is refused at the marker.
    if (lostBefore || (m_inFragment && packet.timestamp != m_fragment.timestamp))
        DropFragment();
    if (packet.payloadSize < 2)
        return Refuse(packet, "AAC payload without AU headers");
    const std::size_t headerBits = (packet.payload[0] << 8) | packet.payload[1];
    // The length field counts bits, and the section is padded to a whole byte: 17 bits take 3
    // bytes.
    const std::size_t headerBytes = (headerBits + 7) / 8;
    if (2 + headerBytes > packet.payloadSize)
        return Refuse(packet, "AU headers longer than the payload");

    // RFC 3640 3.2.1: the first header holds the index, the others an index delta.
    BitReader headers(packet.payload + 2, 0, headerBits);
    std::vector<uint32_t> sizes;
    while (headers.BitsLeft() > 0) {
        const unsigned indexBits = sizes.empty() ? m_params.indexLength : m_params.indexDeltaLength;
        // Checked before reading, so a truncated header is never read past its end.
        if (headers.BitsLeft() < m_params.sizeLength + indexBits)
            return Refuse(packet, "AU header cut off");
        sizes.push_back(headers.ReadBits(m_params.sizeLength));
        headers.SkipBits(indexBits);
    }
    // A length field of 0 gets this far, and the code below needs sizes[0].
    if (sizes.empty())
        return Refuse(packet, "AAC payload without AU headers");
    const uint8_t* data = packet.payload + 2 + headerBytes;
    const std::size_t dataSize = packet.payloadSize - 2 - headerBytes;
    if (m_inFragment || (sizes.size() == 1 && sizes[0] > dataSize))
        return UnpackFragment(packet, sizes[0], data, dataSize);
    return UnpackFrames(packet, sizes, data, dataSize);
}

bool AacRtpUnpacker::UnpackFrames(const RtpPacket& packet, const std::vector<uint32_t>& sizes,
                                  const uint8_t* data, std::size_t dataSize)
{
    // All sizes are checked before the first Emit, so a bad packet delivers no frames at all.
    std::size_t total = 0;
    for (uint32_t size : sizes) {
        if (size == 0)
            return Refuse(packet, "AAC frame of size 0");
        total += size;
    }
    if (total > dataSize)
        return Refuse(packet, "AU sizes exceed the payload");
    std::size_t pos = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        AccessUnit unit;
        unit.data.assign(data + pos, data + pos + sizes[i]);
        // In a packet stamped 48000, the third frame gets 50048.
        unit.timestamp = packet.timestamp + static_cast<uint32_t>(i) * AAC_FRAME_SAMPLES;
        unit.keyFrame = true;
        Emit(std::move(unit));
        pos += sizes[i];
    }
    return true;
}

bool AacRtpUnpacker::UnpackFragment(const RtpPacket& packet, uint32_t frameSize,
                                    const uint8_t* data, std::size_t dataSize)
{
    if (!m_inFragment) {
        m_inFragment = true;
        m_fragmentSize = frameSize;
        m_fragment = AccessUnit();
        m_fragment.timestamp = packet.timestamp;
        m_fragment.keyFrame = true;
    } else if (frameSize != m_fragmentSize) {
        DropFragment();
        return Refuse(packet, "AAC fragment of another frame size");
    }
    // The subtraction cannot wrap, because this check keeps the collected bytes within
    // m_fragmentSize.
    if (dataSize > m_fragmentSize - m_fragment.data.size()) {
        DropFragment();
        return Refuse(packet, "AAC fragments exceed their frame size");
    }
    m_fragment.data.insert(m_fragment.data.end(), data, data + dataSize);
    // The size, not the marker, completes a frame; a marker that comes earlier means that a piece
    // is missing.
    if (m_fragment.data.size() == m_fragmentSize) {
        m_inFragment = false;
        Emit(std::move(m_fragment));
        m_fragment = AccessUnit();
    } else if (packet.marker) {
        DropFragment();
        return Refuse(packet, "last AAC fragment ends short of its frame");
    }
    return true;
}

void AacRtpUnpacker::DropFragment()
{
    // Counts only a frame that was really open, so the call does no harm on a loss or flush
    // between frames.
    if (m_inFragment)
        CountDropped();
    m_inFragment = false;
    m_fragment = AccessUnit();
}

}  // namespace media
