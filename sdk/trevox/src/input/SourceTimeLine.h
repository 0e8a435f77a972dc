// Puts the packets of a source whose clock may jump (recordings joined end to end, a camera that
// restarts its encoder, a clock that leaps or passes the 33-bit wrap) on one time line, pictures
// and sound shifted alike, so that what follows a jump keeps its place against the other kind.
// Sound whose stamps only the pictures to come can place (the first sound after a leap, read
// ahead of its pictures) waits for the next picture. Sound that begins again before the sound
// ahead of it began (an encoder restarted at a join, its priming stamped over the padding that
// closed the last recording) keeps its stamps, and the padding is cut: one sound packet is held
// back until the next shows whether it was padding. Used by the packet source of a container with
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
    // packet of its kind did. Returns where it goes, 90 kHz.
    int64_t Place(bool video, AVPacket& packet, AVRational timeBase);
    // Takes a sound packet placed `at`, holding it back; whether `packet` now holds the one held
    // before, to pass on. One held that began after `at` is padding over this one: dropped.
    bool PassSound(AVPacket* packet, int64_t at);
    // Whether a sound packet waits for the next picture.
    bool Waits(const AVPacket& packet, AVRational timeBase) const;

    media::StampRuns m_runs{media::StampRuns::Join::PicturesGoOn};
    int64_t m_shift[2] = {0, 0};      // 90 kHz, the latest shift of each kind
    std::deque<AVPacket*> m_held;     // sound waiting for a picture, in the order read
    bool m_releasing = false;         // the held sound goes out before anything is read
    AVPacket* m_lastSound = nullptr;  // placed, held until the next sound packet or the end
    int64_t m_lastAt = 0;             // where it was placed, 90 kHz
};

}  // namespace trevox
