// How far a sender's RTCP reports may move one track of a session against the other. Each track
// is first placed by when its packets arrived; the reports say where the sender's wall clock has
// them. A camera whose clock lies (one track's reports a thousand seconds off, a random wall clock
// in each report, a clock that gains a second a report) would move its sound away from its
// pictures for good, so a correction beyond kBound is not believed. One owner thread.
#pragma once

#include <cstdint>
#include <optional>

namespace media {

// One track's latest report, read on the receiver's time line.
struct ReportedInstant {
    int64_t arrival90k = 0;  // where the packets' arrival puts the report's RTP time, 90 kHz
    uint64_t ntp = 0;        // the sender's wall clock at that RTP time (32.32 fixed point)
};

class ReportedLineUp {
public:
    // The most the reports may move a track from where its arrival puts it, 90 kHz: 3 s, the cap
    // common receivers put on such a correction. Sound and pictures a camera sends further
    // apart than that are not one moment's.
    static constexpr int64_t kBound = 3 * 90000;

    // `who` names the layer in the one line logged when the reports are first refused.
    explicit ReportedLineUp(const char* who) : m_who(who) {}

    // How much later than their arrival puts them, relative to the sound, the pictures must lie
    // for both reports to hold, 90 kHz; none when the reports contradict the arrival by more
    // than kBound (counted, logged once).
    std::optional<int64_t> Correction(const ReportedInstant& video, const ReportedInstant& audio);
    // The reports refused so far.
    uint32_t Refused() const { return m_refused; }

private:
    const char* m_who;
    uint32_t m_refused = 0;
};

}  // namespace media
