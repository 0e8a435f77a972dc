// Puts the packets of a source whose clock may jump (recordings joined end to end, a camera that
// restarts its encoder, a clock that passes the 33-bit wrap) on one time line, pictures and sound
// shifted alike, so that what follows a jump keeps its place against the other kind. Used by the
// packet source of a container with such jumps; one owner thread.
#pragma once

#include <cstdint>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/rational.h>
}

#include "media/StampRuns.h"

namespace trevox {

class SourceTimeLine {
public:
    // Moves `packet`'s stamps, in `timeBase`, onto the time line. A packet without a decode time
    // (a program stream's, whose decode time follows from the ones before) moves as the last
    // packet of its kind did.
    void Place(bool video, AVPacket& packet, AVRational timeBase);

private:
    media::StampRuns m_runs{media::StampRuns::Join::PicturesGoOn};
    int64_t m_shift[2] = {0, 0};  // 90 kHz, the latest shift of each kind
};

}  // namespace trevox
