#include "ArrivalBound.h"

#include <algorithm>
#include <cstdlib>

namespace morvex {

int64_t LivePlace(int64_t stamped, int64_t arrived, const std::optional<ArrivedFrame>& newest)
{
    const int64_t edge = std::clamp(stamped, arrived - kArrivalBound, arrived + kArrivalBound);
    if (edge == stamped || !newest)
        return edge;
    // A clock that drifted out (slow, fast, frozen) keeps its frames at the edge, where every
    // track of the source ends up alike. One that leapt further than the bound in a step goes on
    // from the newest frame as the arrival does, without the jump.
    const int64_t byArrival = newest->placed + (arrived - newest->arrived);
    if (std::abs(stamped - byArrival) <= kArrivalBound)
        return edge;
    return std::clamp(byArrival, arrived - kArrivalBound, arrived + kArrivalBound);
}

}  // namespace morvex
