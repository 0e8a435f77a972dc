/*
 * Checks the statistics of SideRuns on fixed figures, then the order, the ratio and the printed
 * text of PeerComparison. The comparison tests go through Compare, which replaces real
 * measurements with scripted figures and captures the output in memory. No benchmark runs, so the
 * results depend on the figures alone, except for the load average, of which only the label is
 * checked.
 */
#include "PeerComparison.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace bench {
namespace {

struct SideCase {
    const char* name;
    std::vector<double> figures;
    bool complete;
    double median;
    double min;
    double max;
};

// Names the case in test listings instead of a dump of its bytes.
void PrintTo(const SideCase& c, std::ostream* out)
{
    *out << c.name;
}

class SideRunsTest : public ::testing::TestWithParam<SideCase> {};

TEST_P(SideRunsTest, MedianAndSpreadOverTheRunsThatSucceeded)
{
    const SideCase& c = GetParam();
    SideRuns runs;
    for (const double figure : c.figures) {
        runs.Add(figure);
    }
    EXPECT_EQ(runs.Complete(), c.complete);
    EXPECT_DOUBLE_EQ(runs.Median(), c.median);
    EXPECT_DOUBLE_EQ(runs.Min(), c.min);
    EXPECT_DOUBLE_EQ(runs.Max(), c.max);
}

// Worked cases: {3, 1, 8, 6} sorts to 1, 3, 6, 8 and gives (3 + 6) / 2 = 4.5, while {5, -1, 7}
// drops the failure and gives (5 + 7) / 2 = 6. With no successful run, all three statistics read
// -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, SideRunsTest,
    ::testing::Values(SideCase{"ThreeOutOfOrder", {9, 1, 4}, true, 4, 1, 9},
                      SideCase{"EvenCountAveragesTheMiddle", {3, 1, 8, 6}, true, 4.5, 1, 8},
                      SideCase{"ZeroIsAFigure", {0, 2, 1}, true, 1, 0, 2},
                      SideCase{"FailedRunLeftOut", {5, -1, 7}, false, 6, 5, 7},
                      SideCase{"AllFailed", {-1, -1}, false, -1, -1, -1},
                      SideCase{"NoRun", {}, false, -1, -1, -1}),
    [](const ::testing::TestParamInfo<SideCase>& info) { return info.param.name; });

// Runs a comparison whose sides return the given figures in turn, printing into a string.
struct Recorded {
    bool ratioPrinted = false;
    double ratio = 0;
    // One letter for each measurement in the order taken, 'o' for ours and 'p' for the peer.
    std::string calls;
    std::string printed;
};

Recorded Compare(const std::vector<double>& ours, const std::vector<double>& peer,
                 PeerComparison::Order order = PeerComparison::Order::OursFirst)
{
    Recorded recorded;
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    PeerComparison comparison({"ours_rps", "peer_rps", "rps_ratio_vs_peer"}, out);
    size_t nextOurs = 0;
    size_t nextPeer = 0;
    // The lambdas step through the vectors without a bounds check, so each vector must hold at
    // least kRounds figures.
    recorded.ratioPrinted = comparison.Run(
        [&] {
            recorded.calls += 'o';
            return ours[nextOurs++];
        },
        [&] {
            recorded.calls += 'p';
            return peer[nextPeer++];
        },
        PeerComparison::kRounds, order);
    recorded.ratio = comparison.Ratio();
    // Closing the stream flushes it and brings text and size up to date, so it comes before the
    // copy. The buffer stays allocated after that and belongs to the caller, hence the free.
    std::fclose(out);
    recorded.printed.assign(text, size);
    std::free(text);
    return recorded;
}

TEST(PeerComparisonTest, AlternatesTheSidesThreeTimesAndDividesTheMedians)
{
    const Recorded r = Compare({100, 300, 200}, {400, 150, 250});
    EXPECT_EQ(r.calls, "opopop");
    ASSERT_TRUE(r.ratioPrinted);
    // The medians are 200 and 250, and 200 / 250 = 0.8.
    EXPECT_DOUBLE_EQ(r.ratio, 0.8);
    EXPECT_NE(r.printed.find("ours_rps_median=200 spread=100-300 runs=100,300,200\n"),
              std::string::npos)
        << r.printed;
    EXPECT_NE(r.printed.find("peer_rps_median=250 spread=150-400 runs=400,150,250\n"),
              std::string::npos)
        << r.printed;
    EXPECT_NE(r.printed.find("load_average_1min="), std::string::npos) << r.printed;
    // The ratio closes the output, where the readers of the benchmarks look for it.
    const std::string last = "rps_ratio_vs_peer=0.800\n";
    // Stops the test if the output is shorter than the expected line, as the unsigned subtraction
    // below would wrap around.
    ASSERT_GE(r.printed.size(), last.size());
    EXPECT_EQ(r.printed.substr(r.printed.size() - last.size()), last) << r.printed;
}

TEST(PeerComparisonTest, AlternatingOrderLetsEachSideGoFirstInTurn)
{
    const Recorded r =
        Compare({100, 300, 200}, {400, 150, 250}, PeerComparison::Order::Alternating);
    EXPECT_EQ(r.calls, "oppoop");
    EXPECT_DOUBLE_EQ(r.ratio, 0.8);
}

TEST(PeerComparisonTest, AFailedRunOnEitherSideLeavesTheRatioUnavailable)
{
    const std::vector<double> good = {1, 2, 3};
    // The two good runs still have a median, (1 + 3) / 2 = 2, so this shows that one failure
    // withholds the ratio even when both medians exist.
    const std::vector<double> failing = {1, -1, 3};
    for (const bool oursFails : {true, false}) {
        const Recorded r = oursFails ? Compare(failing, good) : Compare(good, failing);
        EXPECT_EQ(r.calls, "opopop") << "every round runs even after a failure";
        EXPECT_FALSE(r.ratioPrinted);
        EXPECT_LT(r.ratio, 0);
        EXPECT_NE(r.printed.find("runs=1,failed,3\n"), std::string::npos) << r.printed;
        EXPECT_NE(r.printed.find("rps_ratio_vs_peer=unavailable\n"), std::string::npos)
            << r.printed;
    }
}

}  // namespace
}  // namespace bench
