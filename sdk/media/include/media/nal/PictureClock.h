// The times of H.264 and H.265 pictures that their carrier leaves out, from their picture order
// counts: a presentation time for a picture stamped without one (program streams stamp only some
// pictures, our recordings never their B-pictures), and decode times for pictures that carry only
// presentation times (RTP). Pictures are given in decoding order; one owner thread; times in any
// one clock (90 kHz for the callers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "media/nal/PictureOrder.h"

namespace media {

class PictureClock {
public:
    static constexpr int64_t kNoTime = INT64_MIN;

    explicit PictureClock(NalCodec codec) : m_order(codec) {}
    // `reorder`: the pictures a decoder holds back, as the stream's analysis found them; decode
    // times start that many frames before the first picture is shown.
    PictureClock(NalCodec codec, std::size_t reorder) : m_order(codec), m_reorder(reorder) {}

    // The count of the next picture (one access unit, Annex B); every unit goes through here,
    // for the parameter sets it may carry.
    std::optional<PictureOrder::Count> Read(const uint8_t* annexB, std::size_t size)
    {
        return m_order.Next(annexB, size);
    }

    // The presentation time of the picture just read: `pts` when it has one, otherwise placed by
    // its count after the previous counted picture of the same period (the first picture of a
    // period: one frame after every picture before it); kNoTime when the counts do not tell.
    // `frameStep` is the caller's distance between frames until two stamped pictures show the
    // time per count.
    int64_t Presentation(const std::optional<PictureOrder::Count>& count, int64_t pts,
                         int64_t frameStep);

    // The decode time of the next picture (one access unit, Annex B), stamped with presentation
    // time `pts`: decode times step evenly, one frame apart, and come no later than the picture is
    // shown, as long as no picture is shown after more pictures decoded behind it than the
    // reordering allowed so far (which grows to take it). A time more than a second before the
    // latest decode time is a stream that starts over.
    int64_t Decoding(const uint8_t* annexB, std::size_t size, int64_t pts);
    // The same for a picture already read and placed (Read, Presentation) at `pts`, frames
    // `frameStep` apart.
    int64_t DecodingOf(int64_t pts, int64_t frameStep);

private:
    // Ticks between frames: as the stamps show them, or a 25 Hz frame at 90 kHz before.
    int64_t FrameStep(int64_t perFrame) const;

    struct Anchor {
        int64_t pts;
        PictureOrder::Count count;
    };

    PictureOrder m_order;
    std::optional<Anchor> m_anchor;
    int64_t m_ticksPerCount = 0;    // 0 until two stamped pictures of one period show it
    int64_t m_latestPts = kNoTime;  // the latest presentation time of a counted picture
    int64_t m_perFrame = 2;         // counts a frame of the latest counted picture's codec
    // The presentation times of the latest pictures, fewer than `m_reorder` + 2, sorted: the
    // earliest is the next decode time.
    std::vector<int64_t> m_shown;
    std::size_t m_reorder = 4;  // pictures decoded ahead of one shown before them, at most
    int64_t m_lastDts = kNoTime;
};

}  // namespace media
