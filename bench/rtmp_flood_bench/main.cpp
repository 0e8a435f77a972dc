// A new RTMP player's start on our server while peers flood `connect` and never read the answers,
// against its start on the same server with no flood: the server runs in this process and
// publishes a 720p stream in real time; a child process of this program connects the flooding
// peers and floods until it is ended; the measuring player connects, shakes hands, plays and waits
// for its first picture. The two cases alternate, three runs each; with --cores the process, the
// flood and two busy loops share those cores. Prints the medians, start_extra_ms= (the flood's
// median less the quiet one's; goal: 1000 or less) and start_ratio_vs_quiet=.
// Usage: rtmp_flood_bench [--cores 0-1] [--peers N]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CorePinning.h"
#include "FreePort.h"
#include "LoopbackClient.h"
#include "PeerComparison.h"
#include "PeerFlood.h"
#include "RavhostRtmpFixture.h"
#include "RavhostTestKit.h"
#include "RtmpClientKit.h"

namespace {

constexpr std::size_t kHelloReply = 1 + 2 * 1536;
constexpr int kReadBoundMs = 30000;

// The flooding child: connects `peers` peers through the handshake, says so, then floods.
int Flood(int port, int peers)
{
    const std::vector<uint8_t> connect = ravhosttest::Command("connect", 1, "live");
    const std::string request(connect.begin(), connect.end());
    std::vector<std::unique_ptr<testnet::LoopbackClient>> clients;
    for (int i = 0; i < peers; ++i) {
        auto client = std::make_unique<testnet::LoopbackClient>(port, testnet::kFloodReceiveBuffer);
        if (!client->Send(ravhosttest::ClientHello()) ||
            client->Receive(kHelloReply, kReadBoundMs).size() != kHelloReply ||
            !client->Send(std::vector<uint8_t>(1536, 0)))
            return 1;
        clients.push_back(std::move(client));
    }
    std::printf("flooding\n");
    std::fflush(stdout);
    for (;;)
        testnet::Flood(clients, request, 1000000);
}

// Milliseconds from connecting to the first picture of the stream, or -1.
double StartMs(int port)
{
    const auto start = std::chrono::steady_clock::now();
    testnet::LoopbackClient player(port);
    if (!ravhosttest::RavhostRtmp::StartPlaying(player, "bench"))
        return -1;
    double ms = -1;
    ravhosttest::RavhostRtmp::ReadPictures(player, [&](const ravhosttest::VideoTag&) {
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                 .count();
        return false;
    });
    return ms;
}

pid_t SpawnFlood(const std::string& self, int port, int peers, FILE** output)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        execl(self.c_str(), self.c_str(), "--flood", std::to_string(port).c_str(),
              std::to_string(peers).c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    *output = fdopen(fds[0], "r");
    return pid;
}

double FloodedStartMs(const std::string& self, int port, int peers)
{
    FILE* output = nullptr;
    const pid_t flood = SpawnFlood(self, port, peers, &output);
    char line[64] = {};
    const bool flooding = output != nullptr && std::fgets(line, sizeof line, output) != nullptr &&
                          std::strncmp(line, "flooding", 8) == 0;
    const double ms = flooding ? StartMs(port) : -1;
    kill(flood, SIGKILL);
    waitpid(flood, nullptr, 0);
    if (output != nullptr)
        std::fclose(output);
    // The server lets the closed peers go before the next run.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    return ms;
}

pid_t BusyLoop()
{
    const pid_t pid = fork();
    if (pid == 0) {
        for (volatile unsigned long spin = 0;; spin = spin + 1) {
        }
    }
    return pid;
}

}  // namespace

int main(int argc, char** argv)
{
    signal(SIGPIPE, SIG_IGN);
    if (argc == 4 && std::strcmp(argv[1], "--flood") == 0)
        return Flood(std::atoi(argv[2]), std::atoi(argv[3]));
    int peers = 400;
    std::vector<int> cores;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--peers") == 0)
            peers = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--cores") == 0)
            cores = bench::ParseCores(argv[i + 1]);
    }
    if (!cores.empty() && !bench::PinToCores(cores)) {
        std::fprintf(stderr, "rtmp_flood_bench: cannot pin to the cores\n");
        return 1;
    }
    std::vector<pid_t> busy;
    if (!cores.empty()) {
        busy.push_back(BusyLoop());
        busy.push_back(BusyLoop());
    }
    const std::string clip = "/tmp/rtmp_flood_bench_" + std::to_string(getpid()) + ".mkv";
    if (std::system(("ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=1280x720:rate=25:"
                     "duration=4 -c:v libx264 -preset veryfast -g 25 -bf 0 -pix_fmt yuv420p " +
                     clip)
                        .c_str()) != 0) {
        std::fprintf(stderr, "rtmp_flood_bench: cannot make the stream\n");
        return 1;
    }
    const ravhosttest::TestStream stream = ravhosttest::MakeStream(clip, 0);
    std::remove(clip.c_str());
    RvhServerConfig config{};
    config.rtmpPort = testenv::FreeTcpPort();
    config.httpPort = testenv::FreeTcpPort();
    config.rtspPort = testenv::FreeTcpPort();
    if (RVH_Create(RVH_PUBLISH_RTMP, config) != RVH_OK || RVH_Start(1000) != RVH_OK)
        return 1;
    const std::string name = "bench";  // the publish information points into it
    const RvhPublishInfo info = ravhosttest::PublishInfo(RVH_PUBLISH_RTMP, stream, name);
    RVH_PUBLISH publish = RVH_CreatePublish(&info);
    RvhPublishParam param{};
    param.type = RVH_PUBLISH_RTMP;
    RVH_SetPublishParam(publish, &param);
    RVH_StartPublish(publish);
    std::atomic<bool> stop{false};
    std::thread pusher([&] {
        while (!stop)
            ravhosttest::Push(publish, stream, 1.0);
    });

    std::printf("%d flooding peers%s\n", peers,
                cores.empty() ? "" : ", pinned with two busy loops");
    bench::PeerComparison start({"flood_start_ms", "quiet_start_ms", "start_ratio_vs_quiet"});
    const bool done = start.Run([&] { return FloodedStartMs(argv[0], config.rtmpPort, peers); },
                                [&] { return StartMs(config.rtmpPort); });
    if (done)
        std::printf("start_extra_ms=%.0f\n", start.Ours().Median() - start.Peer().Median());
    stop = true;
    pusher.join();
    RVH_Stop();
    RVH_Destroy();
    for (pid_t pid : busy) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return done ? 0 : 1;
}
