/*
 * Feeds a small settings text to the line reader and compares the whole map it returns.
 */
#include "vrt/KeyValueLines.h"

#include <sstream>

#include <gtest/gtest.h>

TEST(KeyValueLines, TrimsSkipsCommentsAndKeepsTheLastValue)
{
    std::istringstream in(
        "# comment = not a value\r\n"
        "  a =  1 \r\n"
        "no equals sign\n"
        "\n"
        "b=\n"
        "c = x = y\n"
        "a = 2\n");
    const auto values = vrt::ReadKeyValueLines(in);
    // The first equals sign splits a line, so c keeps "x = y".
    const std::map<std::string, std::string> expected{{"a", "2"}, {"b", ""}, {"c", "x = y"}};
    EXPECT_EQ(values, expected);
}
