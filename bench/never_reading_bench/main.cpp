// What players of a 4K stream that never read cost our server, with each listener's bound on
// what its connections hold together (the default) against the same server without that bound
// (each connection bounded alone): the server runs in this process and publishes a 40 Mbit/s 4K
// camera's pictures in real time over RTMP and RTSP; the players join one after the other while
// it plays, never read, and close once it has ended. For each protocol the two cases alternate,
// three runs each. Prints, for each case, the medians of what the connections held at most
// (MB), the process's resident size grown while they held it and once they had closed (MB), and
// held_ratio_vs_unbounded= (bounded over unbounded).
// Usage: never_reading_bench [--players N] [--seconds S]
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FreePort.h"
#include "PeerComparison.h"
#include "RavhostTestKit.h"
#include "ResidentMemory.h"
#include "SideRuns.h"
#include "TcpPlayer.h"
#include "api/RavhostServer.h"
#include "net/OutputBudget.h"
#include "net/RVH_ServerSettings.h"
#include "rtmp/RtmpLimits.h"
#include "util/RVH_Log.h"

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

void Quiet(int, const char*) {}

struct Case {
    int32_t type;
    int players;
    int seconds;
    const RvhServerConfig* config;
};

// The resident size's growth in each run while the players held their bytes, and after.
struct Resident {
    bench::SideRuns held;
    bench::SideRuns closed;
};

void SetBound(int32_t type, int64_t bound)
{
    auto& server = ravhost::RavhostServer::Instance();
    if (type == RVH_PUBLISH_RTMP) {
        ravhost::RtmpLimits limits;
        limits.totalOutputBytes = static_cast<std::size_t>(bound);
        server.SetRtmpLimits(limits);
    } else {
        server.Outputs(type)->SetBound(bound);
    }
}

// One run: what the connections held at most, in MB, or -1 when the run failed.
double Run(const Case& run, int64_t bound, Resident& resident)
{
    static int number = 0;
    const std::string name = "run" + std::to_string(++number);
    SetBound(run.type, bound);
    pelliton::OutputBudget& outputs = *ravhost::RavhostServer::Instance().Outputs(run.type);
    const ravhosttest::TestStream stream = ravhosttest::HighRateStream(run.seconds);
    RVH_PUBLISH publish = ravhosttest::StartedPublish(run.type, stream, name);
    if (publish == nullptr)
        return -1;
    outputs.ResetHighest();
    const int64_t before = testenv::ResidentBytes();
    auto pushed =
        std::async(std::launch::async, [&] { return ravhosttest::Push(publish, stream, 1.0); });
    // They join over the stream's first three quarters: each holds another stretch of it, as
    // players that come and stall one after the other do.
    std::vector<std::unique_ptr<ravhosttest::TcpPlayer>> players;
    const auto spacing = std::chrono::milliseconds(run.seconds * 750 / run.players);
    for (int i = 0; i < run.players; ++i) {
        players.push_back(
            ravhosttest::TcpPlayer::Make(run.type, *run.config, ravhosttest::kSmallReceiveBuffer));
        if (!players.back()->Start(name))
            return -1;
        std::this_thread::sleep_for(spacing);
    }
    const bool ok = pushed.get();
    const double held = static_cast<double>(outputs.Highest()) / kMiB;
    resident.held.Add(static_cast<double>(testenv::ResidentBytes() - before) / kMiB);
    RVH_StopPublish(publish);
    players.clear();
    const bool gone = ravhosttest::WaitFor([&] { return outputs.Held() == 0; });
    resident.closed.Add(static_cast<double>(testenv::ResidentBytes() - before) / kMiB);
    RVH_DestroyPublish(publish);
    return ok && gone ? held : -1;
}

void PrintResident(const char* side, const Resident& resident)
{
    std::printf("%s_resident_held_mb_median=%.1f %s_resident_closed_mb_median=%.1f\n", side,
                resident.held.Median(), side, resident.closed.Median());
}

}  // namespace

int main(int argc, char** argv)
{
    signal(SIGPIPE, SIG_IGN);
    int players = 200;
    int seconds = 40;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--players") == 0)
            players = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::atoi(argv[i + 1]);
    }
    pelliton::RVH_SetLogSink(&Quiet);
    RvhServerConfig config{};
    config.rtspPort = testenv::FreeTcpPort();
    config.rtmpPort = testenv::FreeTcpPort();
    config.bindAddress = 0x0100007Fu;  // 127.0.0.1 in network order
    if (RVH_Create(RVH_PUBLISH_RTSP | RVH_PUBLISH_RTMP, config) != RVH_OK ||
        RVH_Start(players + 16) != RVH_OK) {
        std::fprintf(stderr, "never_reading_bench: cannot start the server\n");
        return 1;
    }
    // The farewell of a stopped RTSP point waits on players that never leave.
    ravhost::RavhostServer::Instance().SetRtspFarewell(std::chrono::milliseconds(100));
    const int64_t bound = pelliton::RVH_ServerSettings().totalOutputLimit;
    bool done = true;
    for (const int32_t type : {RVH_PUBLISH_RTMP, RVH_PUBLISH_RTSP}) {
        const char* protocol = type == RVH_PUBLISH_RTMP ? "rtmp" : "rtsp_tcp";
        std::printf("%s: %d players that never read, %d s of a 40 Mbit/s 4K stream\n", protocol,
                    players, seconds);
        const Case run{type, players, seconds, &config};
        Resident bounded;
        Resident unbounded;
        bench::PeerComparison held({std::string(protocol) + "_bounded_held_mb",
                                    std::string(protocol) + "_unbounded_held_mb",
                                    std::string(protocol) + "_held_ratio_vs_unbounded"});
        done = held.Run([&] { return Run(run, bound, bounded); },
                        [&] { return Run(run, 0, unbounded); }) &&
               done;
        PrintResident("bounded", bounded);
        PrintResident("unbounded", unbounded);
    }
    RVH_Stop();
    RVH_Destroy();
    return done ? 0 : 1;
}
