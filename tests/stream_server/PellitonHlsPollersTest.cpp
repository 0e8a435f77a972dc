// A hundred HLS players polling one live stream of the module's HLS host at once, as an outside
// host runs it: each reads the playlist again as soon as it has it and fetches every new segment
// it lists, each request on a connection of its own, while the stream is cut into new segments;
// every answer is 200.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "PellitonHostKit.h"
#include "TestEnv.h"
#include "WaitUntil.h"

using namespace pellitonhost;

namespace {

constexpr int kPollers = 100;
// The segments the stream is cut into while the players poll it.
constexpr int kSegments = 8;
const std::string kName = "crowd.m3u8";

// A playlist's segment line and the segment's number. Compiled once, before any poller runs: the
// library's compiler fills the locale's shared character cache unlocked.
const std::regex kSegmentLine("#EXTINF:[0-9.]+,\r\n([^\r]+?([0-9]+)\\.ts)\r\n");

// The newest segment a playlist lists: its number, or -1, and its path.
int NewestSegment(const std::string& playlist, std::string* path)
{
    int newest = -1;
    for (std::sregex_iterator it(playlist.begin(), playlist.end(), kSegmentLine), end; it != end;
         ++it) {
        newest = std::stoi((*it)[2]);
        *path = "/" + (*it)[1].str();
    }
    return newest;
}

// What the players were answered that was not 200.
class Failures {
public:
    void Check(const HttpReply& reply, const std::string& path)
    {
        ++m_answers;
        if (reply.status == 200 && !reply.body.empty())
            return;
        std::lock_guard<std::mutex> guard(m_lock);
        m_texts.push_back(path + ": " + std::to_string(reply.status) + " " +
                          reply.head.substr(0, reply.head.find("\r\n")));
    }
    std::vector<std::string> Texts()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_texts;
    }
    int Answers() const { return m_answers; }

private:
    std::atomic<int> m_answers{0};
    std::mutex m_lock;
    std::vector<std::string> m_texts;
};

}  // namespace

TEST(PellitonHlsPollers, AHundredPlayersPollingALiveStreamAreEveryOneAnswered)
{
    const int port = FreeTcpPort();
    ASSERT_EQ(PEL_OK, HLS_RVH_Create(PEL_SERVER_HLS, port));
    ASSERT_EQ(PEL_OK, HLS_RVH_Start(2));
    const int32_t slot = StartedHlsPublish(kName);
    ASSERT_GE(slot, 0);

    const std::vector<uint8_t> stream = ReadFile(testenv::Fixture("h264.ps"));
    ASSERT_FALSE(stream.empty());
    Failures failures;
    std::atomic<bool> done{false};
    std::vector<std::atomic<int>> fetched(kPollers);
    std::vector<std::thread> pollers;
    for (int i = 0; i < kPollers; ++i) {
        fetched[static_cast<std::size_t>(i)] = -1;
        pollers.emplace_back([&, i] {
            std::atomic<int>& mine = fetched[static_cast<std::size_t>(i)];
            while (!done) {
                const HttpReply playlist = HttpGet(port, "/" + kName);
                failures.Check(playlist, kName);
                std::string path;
                const int newest = NewestSegment(playlist.body, &path);
                if (newest > mine) {
                    const HttpReply segment = HttpGet(port, path);
                    failures.Check(segment, path);
                    mine = newest;
                }
            }
        });
    }

    // The stream goes on as fast as the players take its segments: each new one waits until all
    // have fetched the one before, so a slow machine never lets a listed segment slide away.
    constexpr std::size_t kChunk = 16 * 1024;
    int newest = -1;
    for (std::size_t fed = 0; newest < kSegments - 1 && fed < 20 * stream.size(); fed += kChunk) {
        const std::size_t at = fed % stream.size();
        const std::size_t size = std::min(kChunk, stream.size() - at);
        HLS_RVH_InputData(slot, 0, stream.data() + at, static_cast<int32_t>(size));
        std::string path;
        const int listed = NewestSegment(HttpGet(port, "/" + kName).body, &path);
        if (listed == newest)
            continue;
        newest = listed;
        if (!testnet::WaitUntil(
                [&] {
                    return std::all_of(
                        fetched.begin(), fetched.end(),
                        [&](const std::atomic<int>& each) { return each >= newest; });
                },
                std::chrono::seconds(60))) {
            ADD_FAILURE() << "not every player fetched segment " << newest;
            break;
        }
    }
    EXPECT_GE(newest, kSegments - 1) << "the stream was not cut into its segments";
    done = true;
    for (std::thread& poller : pollers)
        poller.join();
    EXPECT_EQ(PEL_OK, HLS_RVH_StopPublish(slot));
    EXPECT_EQ(PEL_OK, HLS_RVH_Stop());
    EXPECT_EQ(PEL_OK, HLS_RVH_Destory());

    RecordProperty("answers", failures.Answers());
    const std::vector<std::string> texts = failures.Texts();
    EXPECT_TRUE(texts.empty()) << texts.size() << " of " << failures.Answers()
                               << " answers were no 200, the first: " << texts.front();
    EXPECT_GT(failures.Answers(), kPollers * kSegments);
}
