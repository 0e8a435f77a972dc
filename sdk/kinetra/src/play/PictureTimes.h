// Time stamps for the H.264 and H.265 pictures that their container leaves without one (program
// streams and our recordings stamp only some pictures), placed by their picture order counts.
// Counting decoded pictures numbers them only while the decoder gives every picture: once it
// drops B pictures, the pictures after each dropped one would take its number. Packets are read
// in decoding order, before the decoder; play thread only.
#pragma once

#include <cstdint>
#include <optional>

extern "C" {
#include <libavutil/rational.h>
}

#include "media/nal/PictureClock.h"
#include "media/rec/RecordingMetadata.h"

struct AVPacket;

namespace kinetra {

class PictureTimes {
public:
    // `codec` empty: other codecs, whose packets pass untouched.
    PictureTimes(std::optional<media::NalCodec> codec, AVRational timeBase, double frameRate);

    // Reads one picture's packet and stamps it when it has no presentation time and its counts
    // place it.
    void Stamp(AVPacket* packet);
    // After a seek the counts start afresh from the next key picture, which carries its
    // parameter sets again. `keyPts` places that key picture when it comes without a time stamp
    // (AV_NOPTS_VALUE when its place is not known): the pictures after it follow from it.
    void Restart(int64_t keyPts);
    // At the opening: the first picture read is placed at `startPts` when it is an unstamped key
    // picture; when it is not, the pictures are left to their own stamps as after an unplaced
    // restart.
    void StartAt(int64_t startPts);

private:
    const std::optional<media::NalCodec> m_codec;
    const int64_t m_frameStep;  // one picture in the stream's time base
    std::optional<media::PictureClock> m_clock;
    int64_t m_keyPts = 0;    // the next key picture's place when it comes unstamped
    bool m_atStart = false;  // no picture read since StartAt
};

}  // namespace kinetra
