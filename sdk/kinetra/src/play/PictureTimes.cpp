#include "play/PictureTimes.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/avutil.h>
}

#include "media/nal/NalSyntax.h"

namespace kinetra {

PictureTimes::PictureTimes(std::optional<media::NalCodec> codec, AVRational timeBase,
                           double frameRate)
    : m_codec(codec),
      m_frameStep(
          frameRate > 0 && timeBase.num > 0
              ? std::max<int64_t>(1, std::llround(timeBase.den / (timeBase.num * frameRate)))
              : 1)
{
    Restart(AV_NOPTS_VALUE);
}

void PictureTimes::Restart(int64_t keyPts)
{
    m_clock.reset();
    if (m_codec) {
        m_clock.emplace(*m_codec);
    }
    m_keyPts = keyPts;
    m_atStart = false;
}

void PictureTimes::StartAt(int64_t startPts)
{
    Restart(startPts);
    m_atStart = true;
}

void PictureTimes::Stamp(AVPacket* packet)
{
    const auto size = static_cast<std::size_t>(packet->size);
    if (!m_clock || !media::IsAnnexB(packet->data, size)) {
        return;
    }
    if (m_atStart && (packet->flags & AV_PKT_FLAG_KEY) == 0) {
        // Pictures come before the first key picture the reader marks (an elementary stream
        // that its block headers interrupt): where that key picture falls is not known.
        m_keyPts = AV_NOPTS_VALUE;
    }
    m_atStart = false;
    int64_t given = packet->pts;
    if ((packet->flags & AV_PKT_FLAG_KEY) != 0) {
        given = given == AV_NOPTS_VALUE ? m_keyPts : given;
        m_keyPts = AV_NOPTS_VALUE;
    }
    // Every picture is read, stamped or not: the stamped ones anchor the counts of the others.
    constexpr int64_t kNoTime = media::PictureClock::kNoTime;
    const int64_t pts = m_clock->Presentation(
        m_clock->Read(packet->data, size), given == AV_NOPTS_VALUE ? kNoTime : given, m_frameStep);
    packet->pts = pts == kNoTime ? AV_NOPTS_VALUE : pts;
}

}  // namespace kinetra
