// Puts the packets of a source whose clock may jump (recordings joined end to end, a camera that
// restarts its encoder, a clock that leaps or passes the 33-bit wrap) on one time line, pictures
// and sound shifted alike, so that what follows a jump keeps its place against the other kind.
// Sound whose stamps only the pictures to come can place (the first sound after a leap, read
// ahead of its pictures) waits for the next picture. Used by the packet source of a container with
// such jumps; one owner thread.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/rational.h>
}

#include "media/StampRuns.h"

namespace trevox {

class SourceTimeLine {
public:
    // A source's own reading of its next packet into `packet`, with `video` telling which kind:
    // 0, or an AVERROR.
    using Reader = std::function<int(AVPacket* packet, bool& video)>;

    SourceTimeLine() = default;
    ~SourceTimeLine();
    SourceTimeLine(const SourceTimeLine&) = delete;
    SourceTimeLine& operator=(const SourceTimeLine&) = delete;

    // The next packet that `read` gives, or one held back, with its stamps (in `videoBase` or
    // `audioBase`) moved onto the time line; what `read` returns, or 0 for a held one.
    int Next(AVPacket* packet, bool& video, const Reader& read, AVRational videoBase,
             AVRational audioBase);

private:
    // Moves `packet`'s stamps, in `timeBase`, onto the time line. A packet without a decode time
    // (a program stream's, whose decode time follows from the ones before) moves as the last
    // packet of its kind did.
    void Place(bool video, AVPacket& packet, AVRational timeBase);
    // Whether a sound packet waits for the next picture.
    bool Waits(const AVPacket& packet, AVRational timeBase) const;

    media::StampRuns m_runs{media::StampRuns::Join::PicturesGoOn};
    int64_t m_shift[2] = {0, 0};   // 90 kHz, the latest shift of each kind
    std::deque<AVPacket*> m_held;  // sound waiting for a picture, in the order read
    bool m_releasing = false;      // the held sound goes out before anything is read
};

}  // namespace trevox
