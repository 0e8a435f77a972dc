#include "codec/SoundTimeLine.h"

#include <algorithm>
#include <cstdlib>

extern "C" {
#include <libavutil/mathematics.h>
}

#include "media/StampRuns.h"

namespace trevox {
namespace {

constexpr int64_t kClock90k = 90000;
// A frame more than 10 ms off is a gap or an overlap (lost sound, an encoder restarted with its
// priming over the last frame's padding), shifted at once: the sound after it stays put.
constexpr int64_t kLeastGap90k = 900;
// One longer than a jump's step is a jump of the source's clock (a cut or a restart), not sound
// that went missing or came twice.
constexpr int64_t kMostGap90k = media::StampRuns::kLongestStep;
// Smaller differences are shifted once what the frames in a row show beyond 2 ms on one side
// adds up to 16 ms, by the mean of those frames: a restarted encoder that moves its sound by 9 ms
// is followed after three frames, an offset of 4 ms after nine, while stamps scattered by a few
// ms around their place (a camera that stamps its sound by when it read it) fall back within 2 ms
// long before their excess adds up, and never cut or fill the sound. Sound within 2 ms of its
// place is in step with its pictures and left alone.
constexpr int64_t kAllowance90k = 180;
constexpr int64_t kMostExcess90k = 1440;

}  // namespace

int64_t SoundTimeLine::Next() const
{
    return m_from == AV_NOPTS_VALUE ? AV_NOPTS_VALUE
                                    : m_from + av_rescale(m_samples, kClock90k, m_rate);
}

bool SoundTimeLine::Add(Side& side, int64_t difference)
{
    side.excess = std::max<int64_t>(0, side.excess + difference - kAllowance90k);
    if (side.excess == 0) {
        side = Side{};
        return false;
    }
    ++side.frames;
    side.sum += difference;
    return side.excess > kMostExcess90k;
}

int64_t SoundTimeLine::Judge(int64_t difference)
{
    int64_t shift = 0;
    if (std::abs(difference) > kLeastGap90k) {
        shift = difference;
    } else if (Add(m_late, difference)) {
        shift = m_late.sum / m_late.frames;
    } else if (Add(m_early, -difference)) {
        shift = -(m_early.sum / m_early.frames);
    } else {
        return 0;
    }
    m_late = Side{};
    m_early = Side{};
    return shift;
}

int64_t SoundTimeLine::Place(int64_t at90k, int64_t samples, int rate)
{
    const int64_t next = Next();
    int64_t shift = 0;
    int64_t from = next;
    if (at90k != AV_NOPTS_VALUE) {
        const int64_t difference = next == AV_NOPTS_VALUE ? 0 : at90k - next;
        if (next == AV_NOPTS_VALUE || std::abs(difference) > kMostGap90k) {
            from = at90k;
            m_late = Side{};
            m_early = Side{};
        } else {
            shift = Judge(difference);
            from += shift;
        }
    }
    if (from == AV_NOPTS_VALUE || rate <= 0) {
        return shift;
    }
    // Counting starts again from here whenever the stamps or the rate change its base.
    if (from != next || rate != m_rate) {
        m_from = from;
        m_samples = 0;
        m_rate = rate;
    }
    m_samples += samples;
    return shift;
}

}  // namespace trevox
