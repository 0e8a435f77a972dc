// The runtime calls the plug-in relies on: the in-place move of a URL tail, thread start and join,
// and log lines reaching the file the configuration names.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "Kesmo.h"
#include "vrt.h"

TEST(VrtTest, StrncpyMovesATailForwardInPlace)
{
    char url[] = "rtsp://user:pw@host:554/x";
    // The text up to and including the @ is 15 characters; the terminator counted by sizeof is
    // taken off.
    const size_t tail = sizeof("rtsp://user:pw@") - 1;
    // Moves 26 - 15 = 11 bytes, "host:554/x" and its terminator, from offset 15 to offset 7. The
    // two ranges overlap, so the copy has to run from the low end upwards or it would overwrite
    // bytes it has yet to read.
    VRT_Strncpy(url + 7, url + tail, sizeof(url) - tail);
    EXPECT_STREQ(url, "rtsp://host:554/x");
    EXPECT_EQ(VRT_Strncasecmp("RTSP://x", "rtsp://", 7), 0);
    EXPECT_NE(VRT_Strncasecmp("http://x", "rtsp://", 7), 0);
    EXPECT_NE(VRT_Strstr("OPTIONS, GET_PARAMETER", "GET_PARAMETER"), nullptr);
    EXPECT_EQ(VRT_Strstr("OPTIONS", "GET_PARAMETER"), nullptr);
}

namespace {
// Written on the created thread and read by the test, hence atomic.
std::atomic<int> g_ran{0};
int32_t Routine(void* arg)
{
    g_ran = *static_cast<int*>(arg);
    return 0;
}
}  // namespace

TEST(VrtTest, ThreadRunsAndJoins)
{
    int value = 7;
    // The thread gets a pointer to a local, which stays valid because the wait below joins the
    // thread before the test returns.
    const VRT_HANDLE thread = VRT_Thread_Create(&Routine, &value, 0, 0, 0, 0);
    ASSERT_NE(thread, 0u);
    EXPECT_EQ(VRT_Thread_Wait(thread), 0);
    EXPECT_EQ(g_ran.load(), 7);
    // A null routine must yield handle 0, the same value the check above treats as a failed start.
    EXPECT_EQ(VRT_Thread_Create(nullptr, nullptr, 0, 0, 0, 0), 0u);
}

TEST(VrtTest, CpuRecordsSumToTotal)
{
    const int32_t cpus = VRT_GetCPUNumber();
    ASSERT_GE(cpus, 1);
    // One 56-byte record, seven 64-bit words, for each CPU. The size goes in through bytes and
    // comes back as the amount written.
    std::string buffer(static_cast<size_t>(cpus) * 56, '\0');
    int32_t bytes = static_cast<int32_t>(buffer.size());
    ASSERT_EQ(VRT_GetCPUPerformance(buffer.data(), &bytes), 0);
    EXPECT_EQ(bytes % 56, 0);
    uint64_t words[7];
    // Takes the first record only; memcpy avoids reading the char buffer through a uint64_t
    // pointer.
    std::memcpy(words, buffer.data(), sizeof(words));
    EXPECT_GE(words[1] + words[2] + words[3] + words[4], words[0]);  // total includes idle
}

TEST(KesmoTest, LinesReachTheConfiguredFile)
{
    char dir[] = "/tmp/kesmoXXXXXX";
    // mkdtemp replaces the X characters in place, so dir has to be a writable array.
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string log = std::string(dir) + "/out.log";
    const std::string config = std::string(dir) + "/log.properties";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before Kesmo_Init is given its path.
    std::ofstream(config) << "kesmo.file=" << log << "\nkesmo.level=2\n";
    Kesmo_Init(config.c_str(), 0);
    Kesmo_Write(2, "RTSPC", "<[%d] - %s> <hello %s>", 42, "A::B", "world");
    // Level 1 is under the configured 2, so this line must be missing from the file while the
    // level 2 line above is there.
    Kesmo_Write(1, "RTSPC", "<below the level>");
    Kesmo_Fini();
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("[RTSPC] <[42] - A::B> <hello world>"), std::string::npos);
    EXPECT_EQ(text.str().find("below the level"), std::string::npos);
    std::remove(log.c_str());
    std::remove(config.c_str());
    // rmdir removes only an empty directory, so both files are deleted first.
    rmdir(dir);
}
