#include "ArrivalBound.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace morvex {

int64_t ArrivalMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace {

// `time` held within the bound of `arrived`, the lower edge lowered by what a stall `withheld`.
ArrivedFrame Bounded(int64_t time, int64_t arrived, int64_t withheld)
{
    return {std::clamp(time, arrived - kArrivalBound - withheld, arrived + kArrivalBound), arrived,
            withheld};
}

}  // namespace

ArrivedFrame LivePlace(int64_t stamped, int64_t arrived, const std::optional<ArrivedFrame>& newest)
{
    if (!newest)
        return Bounded(stamped, arrived, 0);
    // The stamps' own step tells the clock; the arrival's step tells the network.
    const int64_t step = stamped - newest->placed;
    const int64_t waited = arrived - newest->arrived;
    const int64_t behind = std::max<int64_t>(0, arrived - kArrivalBound - stamped);
    // A steady step after nothing came for longer than the bound: the network held the frames.
    // They stay as late as it left them; the frames after it catch up, and what they caught up
    // is no longer excused.
    const bool stalled = waited > kArrivalBound && step > 0 && step <= kArrivalBound;
    const int64_t withheld =
        stalled ? std::max(newest->withheld, behind) : std::min(newest->withheld, behind);
    const ArrivedFrame edge = Bounded(stamped, arrived, withheld);
    // A clock that drifted out (slow, fast, frozen) keeps its frames at the edge, where every
    // track of the source ends up alike. One that leapt further than the bound in a step goes on
    // from the newest frame as the arrival does, without the jump.
    if (edge.placed == stamped || std::abs(step) <= kArrivalBound)
        return edge;
    return Bounded(newest->placed + waited, arrived, 0);
}

int64_t LiveLine::Advance(int64_t ticks, int64_t stamped, int64_t arrived)
{
    const ArrivedFrame newest = LivePlace(stamped, arrived, m_newest);
    const int64_t shift = newest.placed - stamped;
    const bool stretched = shift != 0 && m_newest && ticks > m_latest;
    m_stretchPlaced = stretched ? std::max<int64_t>(0, newest.placed - m_newest->placed) : 1;
    m_stretchStamped = stretched ? ticks - m_latest : 1;
    m_latest = ticks;
    m_newest = newest;
    return shift;
}

std::optional<int64_t> LiveLine::Behind(int64_t ticks) const
{
    if (!m_newest || ticks >= m_latest)
        return std::nullopt;
    const int64_t behind = Scaled(m_latest - ticks);
    if (behind > kArrivalBound)
        return std::nullopt;
    return m_newest->placed - behind;
}

void PictureLine::Note(int64_t decoded, int64_t shown, int64_t placed, int64_t arrived)
{
    // Stamps that went back begin the line again: the pictures before are of another stretch.
    if (!m_shown.empty() && decoded < m_newestDecoded) {
        m_shown.clear();
        m_steps.clear();
        m_latestPlaced.reset();
    }
    if (!m_shown.empty()) {
        m_steps.emplace_back(decoded - m_newestDecoded, arrived - m_newestArrived);
        if (m_steps.size() > kSteps)
            m_steps.pop_front();
    }
    m_newestDecoded = decoded;
    m_newestArrived = arrived;
    m_shown[shown] = {placed, arrived};
    // The newest stays, though a lying stamp shows it long before its decoding; so do the
    // pictures that arrived within the bound, whose sound a muxer may store that late though a
    // racing clock stamped them far apart.
    while (m_shown.size() > 1 && m_shown.begin()->first < decoded - kArrivalBound &&
           m_shown.begin()->second.second < arrived - kArrivalBound)
        m_shown.erase(m_shown.begin());
}

int64_t PictureLine::Scaled(int64_t distance) const
{
    if (m_shown.size() < 2)
        return distance;
    const int64_t stamped = m_shown.rbegin()->first - m_shown.begin()->first;
    const int64_t placed = m_shown.rbegin()->second.first - m_shown.begin()->second.first;
    return placed > 0 ? distance * placed / stamped : 0;
}

int64_t PictureLine::Squeezed(int64_t distance) const
{
    // The median step's pace, arrival over stamps.
    std::vector<double> paces;
    for (const auto& [stamped, arrived] : m_steps) {
        if (stamped > 0)
            paces.push_back(static_cast<double>(std::max<int64_t>(0, arrived)) / stamped);
    }
    if (paces.empty())
        return distance;
    const auto middle = paces.begin() + static_cast<std::ptrdiff_t>(paces.size() / 2);
    std::nth_element(paces.begin(), middle, paces.end());
    return *middle >= 1 ? distance : std::llround(static_cast<double>(distance) * *middle);
}

int64_t PictureLine::Place(int64_t stamped)
{
    const auto after = m_shown.upper_bound(stamped);
    int64_t placed = 0;
    if (after == m_shown.begin()) {
        placed = after->second.first - Scaled(after->first - stamped);
    } else if (after == m_shown.end()) {
        placed = std::prev(after)->second.first + Scaled(stamped - std::prev(after)->first);
    } else {
        // As far between the pictures as placed as its stamp lies between theirs: the sound stays
        // in its order and its pace whether the line was squeezed or stretched there or leapt,
        // and with the pictures around it when one of them was shown far from the other.
        const auto before = std::prev(after);
        placed = before->second.first + (after->second.first - before->second.first) *
                                            (stamped - before->first) /
                                            (after->first - before->first);
    }
    m_latestPlaced = std::max(placed, m_latestPlaced.value_or(placed));
    return *m_latestPlaced;
}

}  // namespace morvex
