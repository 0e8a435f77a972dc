/*
 * Runs two measurements in rounds, collects each side's figures in a SideRuns and prints the
 * summary once all rounds are over. A negative figure does not stop the rounds: it is stored and
 * printed as failed, and it withholds the ratio. Progress goes to stderr, the results to the given
 * stream.
 */
#include "PeerComparison.h"

#include <fstream>
#include <utility>

namespace bench {

double LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    double load = -1;
    in >> load;
    // A parse failure overwrites load with 0, so the stream's state decides, not the value.
    return in ? load : -1;
}

PeerComparison::PeerComparison(ComparisonNames names, FILE* out)
    : m_names(std::move(names)), m_out(out)
{
}

void PeerComparison::Take(const std::string& name, const Measure& measure, SideRuns& runs,
                          int round, int rounds) const
{
    const double figure = measure();
    runs.Add(figure);
    // Progress for whoever watches a long run; the results go to m_out at the end.
    std::fprintf(stderr, "%s run %d/%d: %.6g%s\n", name.c_str(), round, rounds, figure,
                 figure < 0 ? " (failed)" : "");
}

// Figures add up in the object: a second call would take its medians over the rounds of both
// calls.
bool PeerComparison::Run(const Measure& ours, const Measure& peer, int rounds, Order order)
{
    const double loadAtStart = LoadAverage();
    for (int round = 1; round <= rounds; ++round) {
        // Rounds count from 1, so the even ones start with the peer: three rounds give ours, peer,
        // peer, ours, ours, peer.
        if (order == Order::Alternating && round % 2 == 0) {
            Take(m_names.peer, peer, m_peer, round, rounds);
            Take(m_names.ours, ours, m_ours, round, rounds);
        } else {
            Take(m_names.ours, ours, m_ours, round, rounds);
            Take(m_names.peer, peer, m_peer, round, rounds);
        }
    }
    PrintSide(m_names.ours, m_ours);
    PrintSide(m_names.peer, m_peer);
    std::fprintf(m_out, "load_average_1min=%.2f-%.2f\n", loadAtStart, LoadAverage());
    const double ratio = Ratio();
    if (ratio < 0) {
        std::fprintf(m_out, "%s=unavailable\n", m_names.ratio.c_str());
    } else {
        std::fprintf(m_out, "%s=%.3f\n", m_names.ratio.c_str(), ratio);
    }
    std::fflush(m_out);
    return ratio >= 0;
}

double PeerComparison::Ratio() const
{
    // A peer median of 0 cannot divide, so it also gives -1; a median of 0 on our side is a valid
    // ratio of 0.
    if (!m_ours.Complete() || !m_peer.Complete() || m_peer.Median() <= 0) {
        return -1;
    }
    return m_ours.Median() / m_peer.Median();
}

void PeerComparison::PrintSide(const std::string& name, const SideRuns& runs) const
{
    std::string figures;
    for (const double figure : runs.Figures()) {
        char text[32];
        if (figure < 0) {
            std::snprintf(text, sizeof text, "failed");
        } else {
            std::snprintf(text, sizeof text, "%.6g", figure);
        }
        figures += (figures.empty() ? "" : ",") + std::string(text);
    }
    std::fprintf(m_out, "%s_median=%.6g spread=%.6g-%.6g runs=%s\n", name.c_str(), runs.Median(),
                 runs.Min(), runs.Max(), figures.c_str());
}

}  // namespace bench
