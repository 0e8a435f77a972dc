#include "input/SourceTimeLine.h"

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

namespace trevox {
namespace {

constexpr AVRational k90k{1, 90000};

int64_t To90k(int64_t stamp, AVRational timeBase)
{
    return stamp == AV_NOPTS_VALUE ? media::StampRuns::kNoTime
                                   : av_rescale_q(stamp, timeBase, k90k);
}

}  // namespace

void SourceTimeLine::Place(bool video, AVPacket& packet, AVRational timeBase)
{
    const media::StampRuns::Kind kind = video ? media::StampRuns::kVideo : media::StampRuns::kAudio;
    if (packet.dts != AV_NOPTS_VALUE) {
        const int64_t read = To90k(packet.dts, timeBase);
        int64_t dts = read;
        int64_t pts = To90k(packet.pts, timeBase);
        const int64_t length = packet.duration > 0 ? To90k(packet.duration, timeBase) : 0;
        m_runs.Place(kind, dts, pts, length);
        m_runs.Present(kind, pts);
        m_shift[kind] = dts - read;
    }
    const int64_t shift = av_rescale_q(m_shift[kind], k90k, timeBase);
    if (packet.dts != AV_NOPTS_VALUE) {
        packet.dts += shift;
    }
    if (packet.pts != AV_NOPTS_VALUE) {
        packet.pts += shift;
    }
}

}  // namespace trevox
