/*
 * Gathers signed beep-minus-flash offsets in seconds, play by play, into one list from which the
 * median, extremes and text line are computed afresh on each call.
 */
#include "FlashOffsets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace bench {

namespace {
// The last flash of a play may come without the sound of its beep.
constexpr double kSoundAfterFlash = 0.5;
}  // namespace

void FlashOffsets::Add(const enginetest::Played& played, double settled)
{
    if (played.video.empty() || played.audio.empty())
        return;
    // With the first picture at 10.0, `settled` 1.5 and the last sound at 30.0, flashes from 11.5
    // to 29.5 count; a play too short for that window adds nothing.
    const double from = *std::min_element(played.video.begin(), played.video.end()) + settled;
    const double to =
        *std::max_element(played.audio.begin(), played.audio.end()) - kSoundAfterFlash;
    for (const double flash : played.videoMarks) {
        if (flash < from || flash > to)
            continue;
        double offset = 1;  // no beep near: a second apart
        for (const double beep : played.audioMarks) {
            // Magnitudes are compared but the sign is kept: beeps 0.03 before and 0.97 after a
            // flash give -0.03.
            if (std::fabs(beep - flash) < std::fabs(offset))
                offset = beep - flash;
        }
        m_offsets.push_back(offset);
    }
}

std::vector<double> FlashOffsets::Sorted() const
{
    std::vector<double> sorted = m_offsets;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

double FlashOffsets::Median() const
{
    const std::vector<double> sorted = Sorted();
    if (sorted.empty())
        return 0;
    const std::size_t middle = sorted.size() / 2;
    // An even count averages the middle two: -10, 20, 30 and 40 ms give 25.
    return sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

double FlashOffsets::Min() const
{
    return m_offsets.empty() ? 0 : *std::min_element(m_offsets.begin(), m_offsets.end());
}

double FlashOffsets::Max() const
{
    return m_offsets.empty() ? 0 : *std::max_element(m_offsets.begin(), m_offsets.end());
}

double FlashOffsets::Worst() const
{
    // Either end may lie farther: -0.05 and +0.02 give 0.05. No offsets also give 0, so check
    // Empty() first.
    return std::max(std::fabs(Min()), std::fabs(Max()));
}

std::string FlashOffsets::Text() const
{
    std::string text;
    char one[32];
    for (const double offset : m_offsets) {
        std::snprintf(one, sizeof one, "%s%+.0f", text.empty() ? "" : " ", offset * 1000);
        text += one;
    }
    return text;
}

}  // namespace bench
