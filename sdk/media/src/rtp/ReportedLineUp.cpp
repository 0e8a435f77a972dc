/*
 * Computes how far the audio and video tracks must be shifted against each other, in 90 kHz ticks,
 * from their sender reports and arrival times.
 */
#include "media/rtp/ReportedLineUp.h"

#include <cmath>
#include <cstdio>

namespace media {

std::optional<int64_t> ReportedLineUp::Correction(const ReportedInstant& video,
                                                  const ReportedInstant& audio)
{
    // The wall clocks' difference read the shorter way round their 2^32 s wrap.
    const double apart =
        static_cast<double>(static_cast<int64_t>(video.ntp - audio.ntp)) / 4294967296.0;
    // Reports 0.5 s apart give 45000 ticks; if the tracks arrive 44100 apart, the correction is
    // 900.
    const double correction =
        apart * 90000 - static_cast<double>(video.arrival90k - audio.arrival90k);
    if (std::fabs(correction) <= static_cast<double>(kBound))
        return std::llround(correction);
    // The counter keeps the log to one line per object.
    if (m_refused++ == 0)
        std::fprintf(stderr,
                     "%s: sender reports put the tracks %.3f s from where they arrive; the "
                     "reports are ignored\n",
                     m_who, correction / 90000);
    return std::nullopt;
}

}  // namespace media
