#include "testkit/HighRatePictures.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pstest {

Demuxed HighRatePictures(int seconds, const PictureShape& shape)
{
    // The parameter sets of a 3840x2160 stream, so that a parser reads the slice headers.
    const std::vector<uint8_t> sps = {0x67, 0x42, 0xc0, 0x33, 0xda, 0x00, 0xf0, 0x01, 0x0f,
                                      0xb0, 0x11, 0x00, 0x00, 0x03, 0x00, 0x01, 0x00, 0x00,
                                      0x03, 0x00, 0x32, 0x0f, 0x18, 0x32, 0xa0};
    const std::vector<uint8_t> pps = {0x68, 0xce, 0x0f, 0xc8};
    Demuxed pictures;
    for (int index = 0; index < seconds * 25; ++index) {
        Packet picture;
        picture.keyFrame = index % 25 == 0;
        picture.pts = picture.dts = static_cast<int64_t>(index) * 3600;
        if (shape.delimited)
            picture.data.insert(picture.data.end(), {0, 0, 0, 1, 0x09, 0xf0});
        if (picture.keyFrame) {
            for (const std::vector<uint8_t>* set : {&sps, &pps}) {
                picture.data.insert(picture.data.end(), {0, 0, 0, 1});
                picture.data.insert(picture.data.end(), set->begin(), set->end());
            }
        }
        const std::size_t size =
            picture.keyFrame
                ? shape.keyBytes + static_cast<std::size_t>(index / 25 % 5) * shape.keyStep
                : shape.pictureBytes;
        // The slice header opens with the first macroblock (0), the slice type (I: 7, P: 5) and
        // the parameter set (0): a parser sees where each picture starts and which are key.
        if (picture.keyFrame)
            picture.data.insert(picture.data.end(), {0, 0, 0, 1, 0x65, 0x88, 0x80});
        else
            picture.data.insert(picture.data.end(), {0, 0, 0, 1, 0x41, 0x9a});
        picture.data.resize(picture.data.size() + size, static_cast<uint8_t>(index % 255 + 1));
        pictures.packets.push_back(std::move(picture));
    }
    return pictures;
}

}  // namespace pstest
