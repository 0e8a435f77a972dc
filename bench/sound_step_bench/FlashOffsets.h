// The offsets between the flashes and the beeps that marker players saw: each flash's nearest
// beep, gathered over one or more plays, with their median and extremes. Pure arithmetic over
// what the players printed.
#pragma once

#include <string>
#include <vector>

#include "MarkerPlayers.h"

namespace bench {

class FlashOffsets {
public:
    // Adds beep minus flash (s) for each flash that `played` showed from `settled` s after its
    // first picture until its sound ended; a flash without a beep within a second counts as 1.
    void Add(const enginetest::Played& played, double settled);

    bool Empty() const { return m_offsets.empty(); }
    std::size_t Count() const { return m_offsets.size(); }
    double Median() const;
    double Min() const;
    double Max() const;
    // The largest distance of any beep from its flash.
    double Worst() const;
    // The offsets in the order added, in milliseconds, in one line.
    std::string Text() const;

private:
    std::vector<double> Sorted() const;

    std::vector<double> m_offsets;
};

}  // namespace bench
