// The desktop encoder on a real X server (an Xvfb of the test's own): its program stream decodes
// in ffprobe at the asked size and rate; handles and parameters are checked; no block arrives
// after stop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Dexam.h"
#include "EndsWithTest.h"
#include "RunCommand.h"

namespace {

// Starts Xvfb on a display it picks itself and points $DISPLAY at it. It keeps running when its
// last client leaves, as a desktop does, so a capture that starts again finds it there.
class XvfbEnvironment : public ::testing::Environment {
public:
    // The child's only report is the pipe: it carries either the display number or, if the program
    // could not run or died early, nothing before end of file. ASSERT macros return from here at
    // the first failure, so $DISPLAY is changed only when a number was read.
    void SetUp() override
    {
        int pipeFds[2];
        ASSERT_EQ(0, pipe(pipeFds));
        // Taken before the fork, because in the child getpid() would give the child's own id.
        const pid_t test = getpid();
        m_server = fork();
        ASSERT_GE(m_server, 0);
        if (m_server == 0) {
            testenv::EndWithTest(test);
            dup2(pipeFds[1], 3);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1600x900x24", "-noreset",
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            // Reached only when execlp fails. _exit skips the exit handlers and stream buffers
            // copied from the test process; the pipe closes with the child, so the parent reads no
            // number and fails.
            _exit(127);
        }
        // The parent must drop its own write end, or the read below would never see end of file
        // after a failed start and would wait forever.
        close(pipeFds[1]);
        std::string number;
        char c;
        // Xvfb writes the display number once it accepts clients.
        while (read(pipeFds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(pipeFds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        setenv("DISPLAY", (":" + number).c_str(), 1);
    }
    void TearDown() override
    {
        // The check matters beyond tidiness: kill() with 0 or -1 addresses a process group or
        // every process the user may signal, not one child.
        if (m_server > 0) {
            kill(m_server, SIGTERM);
            waitpid(m_server, nullptr, 0);
        }
    }

private:
    pid_t m_server = -1;
};

// Registered during static initialization, before the tests run. GoogleTest takes ownership of the
// object and deletes it, so nothing here may.
const auto* const kXvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

// What one capture delivered. The byte vector is guarded by the lock, while the counters and flags
// are atomic so that a waiting test can poll them without taking it. A test reads the bytes
// unlocked only once the capture has stopped and the handle is destroyed.
struct Collected {
    std::mutex lock;
    std::vector<uint8_t> bytes;
    std::atomic<int> blocks{0};
    std::atomic<int> keyBlocks{0};
    std::atomic<bool> closed{false};
    std::atomic<bool> lateBlock{false};
};

void OnBlock(_ENCODED_STREAM_* stream, void* user)
{
    auto* collected = static_cast<Collected*>(user);
    // The flag is set by the test after Dexam_Stop or Dexam_DestroyHandle has returned, so finding
    // it set here means that a block came too late.
    if (collected->closed)
        collected->lateBlock = true;
    std::lock_guard<std::mutex> guard(collected->lock);
    // The block's bytes are copied, so nothing here relies on the stream's memory once the
    // callback returns.
    collected->bytes.insert(collected->bytes.end(), stream->data, stream->data + stream->length);
    ++collected->blocks;
    collected->keyBlocks += stream->keyFrame != 0 ? 1 : 0;
}

// Polls every 10 ms and gives up after 60 seconds, so a capture that delivers nothing fails the
// test instead of hanging it. The steady clock keeps the limit right when the system time is
// changed.
bool WaitFor(const std::function<bool()>& pred)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

struct SizeCase {
    uint32_t width;
    uint32_t height;
    uint32_t rate;
    uint32_t regionWidth;  // 0: the whole screen
    uint32_t regionHeight;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SizeCase; without it a failing case would be printed as raw bytes.
void PrintTo(const SizeCase& c, std::ostream* out)
{
    *out << c.width << "x" << c.height << "@" << c.rate;
}

class DexamCapture : public ::testing::TestWithParam<SizeCase> {};

}  // namespace

TEST_P(DexamCapture, ProgramStreamDecodesAtTheAskedSizeAndRate)
{
    const SizeCase& c = GetParam();
    void* handle = Dexam_CreateHandle();
    ASSERT_NE(nullptr, handle);
    Collected collected;
    // The second case asks for an 800x450 region delivered as 640x360, so it covers scaling from a
    // part of the 1600x900 screen; the first takes the whole screen down to 1280x720.
    const _ENCODED_STREAM_PARA_ para{
        0,       c.rate,   8,       8,       c.regionWidth, c.regionHeight,
        c.width, c.height, 4194304, 4194304, 4194304};
    ASSERT_EQ(DEXAM_OK, Dexam_RegisterStreamCallBack(handle, &OnBlock, &collected));
    ASSERT_EQ(DEXAM_OK, Dexam_SetStreamPara(handle, &para));
    ASSERT_EQ(DEXAM_OK, Dexam_Start(handle));
    // A second start is refused without disturbing the first: the wait that follows still needs
    // blocks to arrive.
    EXPECT_EQ(DEXAM_E_STATE, Dexam_Start(handle));
    // Two key pictures: more than a second of pictures.
    EXPECT_TRUE(WaitFor([&] { return collected.keyBlocks >= 3; }));
    ASSERT_EQ(DEXAM_OK, Dexam_Stop(handle));
    // Set only after the stop has returned. Set earlier, it would also mark the blocks that may
    // rightly arrive while the capture is stopping.
    collected.closed = true;
    EXPECT_EQ(DEXAM_E_STATE, Dexam_Stop(handle));
    Dexam_DestroyHandle(handle);
    // Checked after the handle is destroyed, so a block sent by the destruction would be caught
    // too.
    EXPECT_FALSE(collected.lateBlock);

    // The process id keeps test processes that run at the same time from writing the same file.
    const std::string path = ::testing::TempDir() + "dexam_" + std::to_string(getpid()) + ".ps";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    std::fwrite(collected.bytes.data(), 1, collected.bytes.size(), file);
    std::fclose(file);
    // With -count_frames ffprobe decodes the whole stream, so the frame count is of pictures that
    // really came out, not a figure from a header.
    const std::string probed = testnet::RunCommand(
        "timeout 60 ffprobe -v error -select_streams v:0 -count_frames -show_entries "
        "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of csv=p=0 '" +
        path + "'");
    std::remove(path.c_str());
    // For the first case this is "h264,1280,720,25/1,N", N being the number of blocks received.
    // The comparison therefore also demands exactly one decodable picture per block.
    const std::string expected = "h264," + std::to_string(c.width) + "," +
                                 std::to_string(c.height) + "," + std::to_string(c.rate) + "/1," +
                                 std::to_string(collected.blocks.load());
    EXPECT_EQ(expected, probed.substr(0, probed.find('\n')));
}

INSTANTIATE_TEST_SUITE_P(Sizes, DexamCapture,
                         ::testing::Values(SizeCase{1280, 720, 25, 0, 0},
                                           SizeCase{640, 360, 10, 800, 450}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) {
                             // Test names may hold only letters, digits and underscores, hence
                             // "1280x720at25" and not the "@" that PrintTo uses.
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height) + "at" +
                                    std::to_string(info.param.rate);
                         });

TEST(DexamHandles, BadHandlesAndParametersAreRefused)
{
    EXPECT_EQ(DEXAM_E_HANDLE, Dexam_Start(nullptr));
    // An address that no create call returned: it has to be refused without being read, since
    // reading it would crash.
    EXPECT_EQ(DEXAM_E_HANDLE, Dexam_Stop(reinterpret_cast<void*>(0x10)));
    Dexam_DestroyHandle(nullptr);
    void* handle = Dexam_CreateHandle();
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ(DEXAM_E_PARAM, Dexam_SetStreamPara(handle, nullptr));
    // Each row departs in one respect from settings that would be accepted, so a refusal can be
    // put down to that respect alone.
    const _ENCODED_STREAM_PARA_ bad[] = {
        {0, 0, 0, 0, 0, 0, 1280, 720, 4194304, 4194304, 4194304},     // no rate
        {0, 25, 0, 0, 0, 0, 1281, 720, 4194304, 4194304, 4194304},    // odd width
        {0, 25, 0, 0, 0, 0, 8192, 720, 4194304, 4194304, 4194304},    // too wide
        {0, 25, 0, 0, 100, 0, 1280, 720, 4194304, 4194304, 4194304},  // half a region
        {0, 25, 0, 0, 0, 0, 1280, 720, 0, 0, 0},                      // no bit rate
    };
    for (const auto& para : bad)
        EXPECT_EQ(DEXAM_E_PARAM, Dexam_SetStreamPara(handle, &para));
    // The handle itself is still good after the refusals, so the answer concerns its state: it was
    // never started.
    EXPECT_EQ(DEXAM_E_STATE, Dexam_Stop(handle));
    Dexam_DestroyHandle(handle);
    // Only the old pointer value is passed; a destroyed handle must be recognised as unknown, like
    // one that never existed.
    EXPECT_EQ(DEXAM_E_HANDLE, Dexam_Start(handle));
}

TEST(DexamHandles, AStoppedHandleStartsAgain)
{
    void* handle = Dexam_CreateHandle();
    ASSERT_NE(nullptr, handle);
    const _ENCODED_STREAM_PARA_ para{0, 10, 0, 0, 320, 240, 320, 240, 1000000, 1000000, 1000000};
    ASSERT_EQ(DEXAM_OK, Dexam_SetStreamPara(handle, &para));
    // The parameters are set once, before the loop, and must survive a stop. The callback is
    // registered again in each round because its target lives only for that round.
    for (int round = 0; round < 2; ++round) {
        Collected collected;
        ASSERT_EQ(DEXAM_OK, Dexam_RegisterStreamCallBack(handle, &OnBlock, &collected));
        ASSERT_EQ(DEXAM_OK, Dexam_Start(handle)) << round;
        // Parameters and callback stay as they are while the capture runs.
        EXPECT_EQ(DEXAM_E_STATE, Dexam_SetStreamPara(handle, &para));
        EXPECT_TRUE(WaitFor([&] { return collected.keyBlocks >= 1; })) << round;
        ASSERT_EQ(DEXAM_OK, Dexam_Stop(handle)) << round;
        collected.closed = true;
        EXPECT_FALSE(collected.lateBlock);
    }
    // Destroying a running capture stops it first.
    Collected last;
    ASSERT_EQ(DEXAM_OK, Dexam_RegisterStreamCallBack(handle, &OnBlock, &last));
    ASSERT_EQ(DEXAM_OK, Dexam_Start(handle));
    EXPECT_TRUE(WaitFor([&] { return last.blocks >= 1; }));
    // There is no Dexam_Stop before this on purpose. The destruction has to end the callbacks
    // before it returns, as `last` goes away at the end of the test.
    Dexam_DestroyHandle(handle);
    last.closed = true;
    EXPECT_FALSE(last.lateBlock);
}

TEST(DexamHandles, ADisplayThatCannotBeOpenedFailsTheStart)
{
    // Copied into a string, because the setenv below may invalidate the pointer that getenv
    // returned.
    const std::string display = std::getenv("DISPLAY");
    setenv("DISPLAY", ":999", 1);
    void* handle = Dexam_CreateHandle();
    // No parameters were set on this handle, yet the display error is expected and not a complaint
    // about parameters.
    EXPECT_EQ(DEXAM_E_DISPLAY, Dexam_Start(handle));
    Dexam_DestroyHandle(handle);
    // The environment belongs to the whole process, so tests that run later need the Xvfb display
    // back.
    setenv("DISPLAY", display.c_str(), 1);
}
