#include "testkit/BigPictures.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace pstest {

Demuxed BigPictures(const std::string& path, int count, std::size_t bytes)
{
    Demuxed big;
    const Demuxed source = DemuxFirst(path, true);
    const auto key = std::find_if(source.packets.begin(), source.packets.end(),
                                  [](const Packet& packet) { return packet.keyFrame; });
    // A start code, the NAL header, at least one filler byte and the stop bit.
    constexpr std::size_t kFillerOverhead = 4 + 1 + 1 + 1;
    if (key == source.packets.end() || key->data.size() + kFillerOverhead > bytes)
        return big;
    // H.264 7.3.2.7: filler data is 0xff bytes then the trailing bits; decoders skip it.
    std::vector<uint8_t> picture = key->data;
    const uint8_t fillerHeader[] = {0, 0, 0, 1, 12};
    picture.insert(picture.end(), std::begin(fillerHeader), std::end(fillerHeader));
    picture.resize(bytes - 1, 0xff);
    picture.push_back(0x80);
    for (int i = 0; i < count; ++i) {
        Packet packet;
        packet.data = picture;
        packet.pts = packet.dts = int64_t{3600} * i;
        packet.keyFrame = true;
        big.packets.push_back(std::move(packet));
    }
    big.extradata = source.extradata;
    return big;
}

}  // namespace pstest
