// What players that never read cost the process when they join a camera's stream one a second
// for a minute, against as many players that read all of it: over RTMP and RTSP interleaved on
// the publisher's servers and over RTSP interleaved on the module's RTSP host, each server in
// this process. The camera sends 25 pictures a second, a key picture of 1.6 MB each second. For
// each case the two sides alternate, three runs each, and the resident size is sampled every
// 50 ms: prints the medians of its peak rise over the run (MB) for each side, of what the
// publisher's listener held at most on its account (MB), and <case>_rise_ratio_vs_readers=.
// Usage: opened_never_readers_bench [--players N] (joined one a second; 60) [--case rtmp |
// rtsp_tcp | module_rtsp_tcp] (all when not given)
#include <malloc.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FreePort.h"
#include "ModuleRtspHost.h"
#include "PeerComparison.h"
#include "RavhostTestKit.h"
#include "ResidentMemory.h"
#include "SideRuns.h"
#include "TcpPlayer.h"
#include "api/RavhostServer.h"
#include "net/OutputBudget.h"
#include "util/RVH_Log.h"

namespace {

constexpr double kMb = 1000.0 * 1000.0;

void Quiet(int, const char*) {}

// The camera: a 1.6 MB key picture each second and 30 kB pictures between (about 19 Mbit/s).
pstest::PictureShape CameraShape()
{
    pstest::PictureShape shape;
    shape.keyBytes = 1600 * 1000;
    shape.keyStep = 0;
    shape.pictureBytes = 30 * 1000;
    return shape;
}

// What the heap kept free of earlier runs goes back first, so that a run's rise is its own and
// not hidden by that.
int64_t TrimmedResidentBytes()
{
    malloc_trim(0);
    return testenv::ResidentBytes();
}

// The highest resident size seen from its making until Rise is asked, over the size at its
// making.
class PeakResident {
public:
    PeakResident() : m_base(TrimmedResidentBytes()), m_peak(m_base)
    {
        m_thread = std::thread([this] { Sample(); });
    }
    ~PeakResident() { Stop(); }
    PeakResident(const PeakResident&) = delete;
    PeakResident& operator=(const PeakResident&) = delete;

    double RiseMb()
    {
        Stop();
        return static_cast<double>(m_peak - m_base) / kMb;
    }

private:
    void Sample()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        while (!m_wake.wait_for(guard, std::chrono::milliseconds(50), [this] { return m_stop; }))
            m_peak = std::max(m_peak, testenv::ResidentBytes());
    }
    void Stop()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    const int64_t m_base;
    int64_t m_peak;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

// Reads and drops whatever comes on the socket until it ends or is shut down.
class Drain {
public:
    explicit Drain(int fd)
        : m_fd(fd), m_thread([fd] {
              char bytes[64 * 1024];
              while (recv(fd, bytes, sizeof bytes, 0) > 0) {
              }
          })
    {
    }
    ~Drain()
    {
        shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
    }
    Drain(const Drain&) = delete;
    Drain& operator=(const Drain&) = delete;

private:
    int m_fd;
    std::thread m_thread;
};

struct Setup {
    int players = 60;
    RvhServerConfig config{};
    ravhosttest::TestStream stream;       // the publisher's
    pellitonhost::RtpTestStream packets;  // the module's
    neverreaders::ModuleRtspHost host;
};

std::string NextName()
{
    static int number = 0;
    return "cam" + std::to_string(++number);
}

// Joins a player a second while the stream plays: `join` makes one, false when it was refused.
bool JoinOneASecond(int players, const std::function<bool()>& join)
{
    bool ok = true;
    auto due = std::chrono::steady_clock::now();
    for (int i = 0; i < players; ++i) {
        ok = join() && ok;
        due += std::chrono::seconds(1);
        std::this_thread::sleep_until(due);
    }
    return ok;
}

// One run on the publisher's listener of `type`: the resident size's peak rise in MB, or -1.
double PublisherRun(Setup& setup, int32_t type, bool reading, bench::SideRuns& held)
{
    const std::string name = NextName();
    RVH_PUBLISH publish = ravhosttest::StartedPublish(type, setup.stream, name);
    if (publish == nullptr)
        return -1;
    pelliton::OutputBudget& outputs = *ravhost::RavhostServer::Instance().Outputs(type);
    outputs.ResetHighest();
    PeakResident peak;
    auto pushed = std::async(std::launch::async,
                             [&] { return ravhosttest::Push(publish, setup.stream, 1.0); });
    std::vector<std::unique_ptr<ravhosttest::TcpPlayer>> players;
    std::vector<std::unique_ptr<Drain>> drains;
    const bool joined = JoinOneASecond(setup.players, [&] {
        players.push_back(ravhosttest::TcpPlayer::Make(
            type, setup.config, reading ? 0 : ravhosttest::kSmallReceiveBuffer));
        if (!players.back()->Start(name))
            return false;
        if (reading)
            drains.push_back(std::make_unique<Drain>(players.back()->Fd()));
        return true;
    });
    const bool ok = pushed.get() && joined;
    const double rise = peak.RiseMb();
    held.Add(static_cast<double>(outputs.Highest()) / kMb);
    RVH_StopPublish(publish);
    drains.clear();
    players.clear();
    RVH_DestroyPublish(publish);
    return ok ? rise : -1;
}

// One run on the module's RTSP host: the resident size's peak rise in MB, or -1.
double ModuleRun(Setup& setup, bool reading)
{
    const std::string name = NextName();
    const int32_t slot = setup.host.Publish(name, setup.packets);
    if (slot < 0)
        return -1;
    PeakResident peak;
    auto pushed = std::async(std::launch::async, [&] {
        return neverreaders::ModuleRtspHost::Push(slot, setup.packets);
    });
    std::vector<std::unique_ptr<neverreaders::ModuleRtspHost::Player>> players;
    const bool joined = JoinOneASecond(setup.players, [&] {
        players.push_back(setup.host.Play(name, reading));
        return players.back() != nullptr;
    });
    const bool ok = pushed.get() && joined;
    const double rise = peak.RiseMb();
    players.clear();
    HLS_RVH_DestoryPublish(slot);
    return ok ? rise : -1;
}

bool Compare(const std::string& label, const std::function<double(bool)>& run)
{
    bench::PeerComparison rise({label + "_never_readers_rise_mb", label + "_readers_rise_mb",
                                label + "_rise_ratio_vs_readers"});
    return rise.Run([&] { return run(false); }, [&] { return run(true); },
                    bench::PeerComparison::kRounds, bench::PeerComparison::Order::Alternating);
}

}  // namespace

int main(int argc, char** argv)
{
    signal(SIGPIPE, SIG_IGN);
    Setup setup;
    std::string only;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--players") == 0)
            setup.players = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--case") == 0)
            only = argv[i + 1];
    }
    const auto chosen = [&only](const std::string& label) { return only.empty() || only == label; };
    pelliton::RVH_SetLogSink(&Quiet);
    // The stream outlasts the joining by a few seconds; made before any run is measured.
    const int seconds = setup.players + 5;
    setup.stream = ravhosttest::HighRateStream(seconds, CameraShape());
    setup.packets = pellitonhost::HighRateStream(seconds, 0xCA3E7A, CameraShape());
    setup.config.rtspPort = testenv::FreeTcpPort();
    setup.config.rtmpPort = testenv::FreeTcpPort();
    setup.config.bindAddress = 0x0100007Fu;  // 127.0.0.1 in network order
    if (RVH_Create(RVH_PUBLISH_RTSP | RVH_PUBLISH_RTMP, setup.config) != RVH_OK ||
        RVH_Start(2 * setup.players + 16) != RVH_OK || !setup.host.Start()) {
        std::fprintf(stderr, "opened_never_readers_bench: cannot start the servers\n");
        return 1;
    }
    // The farewell of a stopped RTSP point waits on players that never leave.
    ravhost::RavhostServer::Instance().SetRtspFarewell(std::chrono::milliseconds(100));
    std::printf("%d players joining one a second, a 1.6 MB key picture a second\n", setup.players);
    bool done = true;
    for (const int32_t type : {RVH_PUBLISH_RTMP, RVH_PUBLISH_RTSP}) {
        const std::string label = type == RVH_PUBLISH_RTMP ? "rtmp" : "rtsp_tcp";
        if (!chosen(label))
            continue;
        bench::SideRuns held[2];  // never-readers, readers
        done = Compare(label,
                       [&](bool reading) {
                           return PublisherRun(setup, type, reading, held[reading ? 1 : 0]);
                       }) &&
               done;
        std::printf(
            "%s_never_readers_account_held_mb_median=%.1f "
            "%s_readers_account_held_mb_median=%.1f\n",
            label.c_str(), held[0].Median(), label.c_str(), held[1].Median());
    }
    if (chosen("module_rtsp_tcp"))
        done =
            Compare("module_rtsp_tcp", [&](bool reading) { return ModuleRun(setup, reading); }) &&
            done;
    setup.host.Stop();
    RVH_Stop();
    RVH_Destroy();
    return done ? 0 : 1;
}
