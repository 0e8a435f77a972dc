// The running count of a file's pictures as the index worker reads its video packets in decoding
// order: their groups, their time stamps and how long they last. A file still being written is
// read on from the last key picture that has a byte position, so only the part it gained is read
// again. Owned and used by IndexBuilder's worker.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/rational.h>
}

#include "play/FrameIndex.h"
#include "play/PictureSpan.h"

struct AVPacket;

namespace kinetra {

class IndexScan {
public:
    IndexScan(AVCodecID codec, AVRational timeBase, double frameRate);

    // The next video packet in decoding order.
    void Add(const AVPacket& packet);
    // The byte position of the last key picture that carried one, -1 before the first: where the
    // pictures read last can be read again from.
    int64_t RestartPos() const { return m_restart.pos; }
    // Forgets the pictures from RestartPos() on; the packets given next are read from there, and
    // the ones before its key picture are passed over.
    void Rewind();
    // The index of the pictures read so far; `startPts` is where time 0 lies.
    std::shared_ptr<const FrameIndex> Build(int64_t startPts) const;

private:
    struct Totals {
        uint32_t count = 0;
        // Where a seek by byte starts for the pictures from here on: the position of the first
        // picture or of the last key picture that carried one. A position inside a picture would
        // not do: after a seek there, the parser hands the rest of that picture on as a picture of
        // its own, which some parsers mark as a key picture, and the count of key pictures to pass
        // over goes wrong.
        int64_t anchorPos = -1;
        uint32_t keysSinceAnchor = 0;
        uint32_t keys = 0;
    };
    // What the scan held before the key picture at `pos`.
    struct Restart {
        int64_t pos = -1;
        Totals totals;
        size_t groups = 0;
        size_t stamps = 0;
        PictureSpan span{0.0};
    };

    const AVCodecID m_codec;
    const AVRational m_timeBase;
    const double m_frameRate;
    Totals m_totals;
    std::vector<FrameIndex::Group> m_groups;
    std::vector<int64_t> m_stamps;
    PictureSpan m_span;
    Restart m_restart;
    bool m_waitKey = false;  // after Rewind: until the key picture at the restart position
};

}  // namespace kinetra
