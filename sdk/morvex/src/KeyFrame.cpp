/*
 * Looks at the header of each NAL unit in turn and stops at the first that marks a random-access
 * picture; any codec other than H.265 is read as H.264.
 */
#include "KeyFrame.h"

#include "media/MediaHeader.h"
#include "media/nal/NalSyntax.h"

namespace morvex {

bool HasKeyPicture(const uint8_t* data, std::size_t size, uint16_t videoCodec)
{
    for (const media::NalSpan& nal : media::SplitAnnexB(data, size)) {
        if (videoCodec == VIDEO_H265) {
            // The type is in bits 1 to 6 of the first byte: 0x26 gives 19, an IDR picture.
            const int type = (nal.data[0] >> 1) & 0x3f;
            if (type >= 16 && type <= 21)  // BLA, IDR, CRA (H.265 table 7-1)
                return true;
        } else if ((nal.data[0] & 0x1f) == 5) {  // IDR slice (H.264 table 7-1)
            return true;
        }
    }
    return false;
}

}  // namespace morvex
