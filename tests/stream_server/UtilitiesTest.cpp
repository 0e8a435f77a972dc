/*
 * Checks the log, clock and network helpers through their public calls alone. The log tests read
 * what reaches standard output or a replaced sink, while the others compare results with fixed
 * numbers or with the C library's own answers. Log state is shared by the whole process, so
 * repeated formats and an installed sink can carry over from one test to another.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include <arpa/inet.h>
#include <unistd.h>

#include "util/RVH_Clock.h"
#include "util/RVH_Log.h"
#include "util/RVH_NetUtil.h"
#include "vrt/RepeatedLines.h"

namespace pelliton {
namespace {

TEST(RVH_Log, LineFeedIsAddedOnlyWhenMissing)
{
    // Each line is expected to start with the id of the thread that logs it, here the test's own.
    const std::string prefix = "#" + std::to_string(gettid()) + " ";
    testing::internal::CaptureStdout();
    // Formats no other test logs: a line repeated past its burst is held back.
    RVH_Log(RVH_LOG_NOTICE, "A line without its feed [%d]", 8080);
    RVH_Log(RVH_LOG_NOTICE, "A line with its feed [%s] #%ld\n", "work", 7L);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), prefix + "A line without its feed [8080]\n" +
                                                          prefix + "A line with its feed [work] #7\n");
}

TEST(RVH_Log, RoutineLinesAndRepeatsStayOutOfStandardOutput)
{
    testing::internal::CaptureStdout();
    RVH_Log(RVH_LOG_DEBUG, "A routine line [%d]", 1);
    // The number differs in each message but the format does not, so all 100 count as repeats of
    // one line.
    for (int i = 0; i < 100; ++i)
        RVH_Log(RVH_LOG_WARNING, "A repeated complaint [%d]", i);
    const std::string written = testing::internal::GetCapturedStdout();
    EXPECT_EQ(written.find("routine"), std::string::npos) << written;
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), vrt::RepeatedLines::kBurst)
        << written;
}

TEST(RVH_Log, TextIsCutAt1023Characters)
{
    // Static, so the lambda can write to it without a capture.
    static std::string seen;
    const RVH_LogSink previous = RVH_SetLogSink([](int, const char* text) { seen = text; });
    RVH_Log(RVH_LOG_ERROR, "%s", std::string(5000, 'z').c_str());
    RVH_SetLogSink(previous);
    EXPECT_EQ(seen, std::string(1023, 'z'));
}

TEST(RVH_Clock, WallClockIsUnixTime)
{
    int64_t seconds = 0;
    // Starts out of range, so a call that leaves it unset fails the check below.
    int64_t micros = -1;
    EXPECT_EQ(RVH_WallClock(&seconds, &micros), 0);
    // The second may turn between the two clock reads.
    EXPECT_LE(std::abs(seconds - static_cast<int64_t>(time(nullptr))), 1);
    EXPECT_GE(micros, 0);
    EXPECT_LT(micros, 1000000);
    EXPECT_EQ(RVH_WallClock(nullptr, nullptr), 0);
}

TEST(RVH_Clock, MillisecondsUntilADeadline)
{
    const RVH_TimeVal now{100, 500000};
    // The microseconds borrow from the seconds: 1 s less 500000 us leaves 500 ms.
    EXPECT_EQ(RVH_MillisUntil(now, RVH_TimeVal{101, 0}), 500);
    EXPECT_EQ(RVH_MillisUntil(now, RVH_TimeVal{103, 750000}), 3250);
    // A deadline already passed gives a wait of 0.
    EXPECT_EQ(RVH_MillisUntil(now, RVH_TimeVal{99, 0}), 0);
    EXPECT_TRUE(now < RVH_AddSeconds(now, 1));
}

TEST(RVH_NetUtil, Ipv4Check)
{
    struct Case {
        const char* text;
        int result;
        const char* address;
    };
    const Case cases[] = {{"127.0.0.1", 1, "127.0.0.1"}, {"255.255.255.255", 1, "255.255.255.255"},
                          {"0.0.0.0", 1, "0.0.0.0"},     {"256.1.1.1", 0, nullptr},
                          {"localhost", 0, nullptr},     {"", 0, nullptr},
                          {nullptr, 0, nullptr}};
    for (const Case& c : cases) {
        uint32_t address = 0;
        EXPECT_EQ(RVH_CheckIpv4(c.text, &address), c.result) << (c.text ? c.text : "(null)");
        if (c.address != nullptr) {
            // inet_addr gives network byte order, so the checked address must be in that order
            // too.
            EXPECT_EQ(address, inet_addr(c.address));
        }
    }
}

TEST(RVH_NetUtil, ErrorTextFitsTheBuffer)
{
    // Room for 7 characters and the terminating null.
    char text[8];
    RVH_ErrorText(ECONNRESET, text, sizeof text);
    EXPECT_EQ(std::string(text), std::string(std::strerror(ECONNRESET)).substr(0, 7));
    char full[128];
    RVH_ErrorText(EPIPE, full, sizeof full);
    EXPECT_STREQ(full, std::strerror(EPIPE));
}

}  // namespace
}  // namespace pelliton
