#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "SideRuns.h"

namespace bench {

// The machine's 1-minute load average, or -1 where it cannot be read.
double LoadAverage();

// What one comparison prints: the two sides' figures ("ours_rps", "nginx_rps") and the ratio of
// their medians ("rps_ratio_vs_nginx").
struct ComparisonNames {
    std::string ours;
    std::string peer;
    std::string ratio;
};

// Measures our side and the peer's alternately, ours first (ours, peer, ours, peer, ...), or with
// the first side changing each round (ours, peer, peer, ours, ...), so that a change of the
// machine's load during the run weighs on both sides alike, then prints for each
// side "<name>_median=<m> spread=<min>-<max> runs=<each figure in order>", the 1-minute load
// average at the start and the end, and "<ratio>=<our median / the peer's median>". A measurement
// returns its figure, or a negative number when the run failed; then the ratio reads "unavailable".
class PeerComparison {
public:
    using Measure = std::function<double()>;
    static constexpr int kRounds = 3;
    enum class Order { OursFirst, Alternating };

    explicit PeerComparison(ComparisonNames names, FILE* out = stdout);

    // Returns whether every run of both sides succeeded, so that the ratio was printed.
    bool Run(const Measure& ours, const Measure& peer, int rounds = kRounds,
             Order order = Order::OursFirst);
    // Our median over the peer's, or -1 when a run failed.
    double Ratio() const;
    const SideRuns& Ours() const { return m_ours; }
    const SideRuns& Peer() const { return m_peer; }

private:
    void Take(const std::string& name, const Measure& measure, SideRuns& runs, int round,
              int rounds) const;
    void PrintSide(const std::string& name, const SideRuns& runs) const;

    ComparisonNames m_names;
    FILE* m_out;
    SideRuns m_ours;
    SideRuns m_peer;
};

}  // namespace bench
