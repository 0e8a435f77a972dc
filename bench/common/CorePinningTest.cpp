// The --cores option: lists and ranges of cores, and what is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CorePinning.h"

namespace {

TEST(CorePinning, ListsAndRangesOfCores)
{
    const struct {
        std::string list;
        std::vector<int> cores;
    } cases[] = {
        {"0-1", {0, 1}},      {"2,5", {2, 5}}, {"4-7", {4, 5, 6, 7}}, {"3", {3}},
        {"0-1,6", {0, 1, 6}}, {"", {}},        {"1-0", {}},           {"a", {}},
        {"1-", {}},           {"-1", {}},      {"1,,2", {}},          {"2 ", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bench::ParseCores(c.list), c.cores) << "'" << c.list << "'";
    }
}

}  // namespace
