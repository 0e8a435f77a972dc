// How far a source has been read ahead of the clock: the media time its packets carried since the
// first, less the time that passed. A playlist's segments arrive whole, so its reader may wait a
// whole segment for the next without the source having stopped; the silence limit counts from
// when what was read runs out. One thread.
#pragma once

#include <chrono>

namespace ravlink {

class ReadAhead {
public:
    using Clock = std::chrono::steady_clock;

    // A packet read now with its time stamp in seconds; gives how far the media read so far runs
    // ahead of the clock (never below zero).
    Clock::duration Read(double stampSeconds);

private:
    bool m_started = false;
    Clock::time_point m_start;
    double m_lastStamp = 0;
    double m_mediaSeconds = 0;
};

}  // namespace ravlink
