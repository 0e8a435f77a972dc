// How fast a published file plays while many players pull it over RTSP/UDP. The engine publishes
// a local file as the program does (task thread, transform, pacing, server), ffmpeg players load
// it, and a checking player of our own measures the media time that reaches it over wall time in
// several windows. Prints the load, then "play_speed_median=<m> spread=<min>-<max> runs=...";
// goal: real time (1.0). Exits non-zero when a run failed (nothing reached the checking player, or
// a player ended). With --groups 1 it measures instead recordings whose key pictures are 10 and 20
// seconds apart over every protocol (GroupRows.h).
// Usage: publish_pace_bench [--players N] [--seconds S] [--runs R] [--file PATH] [--groups 1]
#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "CheckingPlayer.h"
#include "FreePort.h"
#include "GroupRows.h"
#include "PeerComparison.h"
#include "PlayerCrowd.h"
#include "SideRuns.h"
#include "engine/CThreadLocalFile.h"
#include "probe/PortConfig.h"
#include "probe/PublishTypes.h"
#include "probe/TaskHelpers.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int players = 200;
    int seconds = 10;
    int runs = 3;
    std::string file;
    bool groups = false;
};

Options Parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--players")
            options.players = std::atoi(argv[i + 1]);
        else if (name == "--seconds")
            options.seconds = std::atoi(argv[i + 1]);
        else if (name == "--runs")
            options.runs = std::atoi(argv[i + 1]);
        else if (name == "--file")
            options.file = argv[i + 1];
        else if (name == "--groups")
            options.groups = std::atoi(argv[i + 1]) != 0;
    }
    return options;
}

// A minute of 720p at 25 pictures a second and about 4 Mbit/s, one key picture a second, as a
// camera records it.
bool MakeSource(const std::string& path)
{
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=1280x720:rate=25:duration=60 "
        "-c:v libx264 -preset ultrafast -b:v 4M -maxrate 4M -bufsize 2M -g 25 -bf 0 "
        "-pix_fmt yuv420p -f mpegts '" +
        path + "'";
    return std::system(command.c_str()) == 0;
}

void ProcessEventsFor(std::chrono::milliseconds span)
{
    const auto end = Clock::now() + span;
    while (Clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options options = Parse(argc, argv);
    mediaprobe::PortConfig* ports = mediaprobe::PortConfig::instance();
    ports->SetHttpPort(testenv::FreeTcpPort());
    ports->SetRtspPort(testenv::FreeTcpPort());
    ports->SetRtmpPort(testenv::FreeTcpPort());
    if (options.groups)
        return bench::RunGroupRows(options.runs) ? 0 : 1;
    QTemporaryDir folder;
    if (options.file.empty()) {
        options.file = folder.filePath("source.ts").toStdString();
        if (!MakeSource(options.file)) {
            std::fprintf(stderr, "could not make the source file\n");
            return 1;
        }
    }

    CThreadLocalFile task;
    const std::string name = mediaprobe::MakeStreamName();
    const int taskId = mediaprobe::NextTaskId();
    if (!task.SetTask("bench", QString::fromStdString(options.file), QString::fromStdString(name),
                      mediaprobe::RVH_PUBLISH_RTSP, taskId)) {
        std::fprintf(stderr, "the task did not start\n");
        return 1;
    }
    const std::string url =
        "rtsp://127.0.0.1:" + std::to_string(ports->GetRtspPort()) + "/vod/" + name;
    bench::CheckingPlayer checking;
    bool playing = false;
    for (int attempt = 0; attempt < 100 && !playing; ++attempt) {
        ProcessEventsFor(std::chrono::milliseconds(100));
        playing = checking.Play(url);
    }
    if (!playing) {
        std::fprintf(stderr, "the publish point did not play\n");
        return 1;
    }

    std::printf("players=%d seconds_per_run=%d load_average_1min_start=%.2f\n", options.players,
                options.seconds, bench::LoadAverage());
    bench::PlayerCrowd crowd(url, options.players);
    // The players set up and start; what reaches the checking player meanwhile does not count.
    checking.MediaSecondsUntil(Clock::now() + std::chrono::seconds(5));
    bench::SideRuns runs;
    for (int run = 0; run < options.runs; ++run) {
        const long long before = checking.Pictures();
        const double media =
            checking.MediaSecondsUntil(Clock::now() + std::chrono::seconds(options.seconds));
        const int alive = crowd.Playing();
        const double speed = media / options.seconds;
        std::printf("run %d: play_speed=%.3f pictures=%lld players_playing=%d/%d load=%.2f\n",
                    run + 1, speed, checking.Pictures() - before, alive, crowd.Started(),
                    bench::LoadAverage());
        std::fflush(stdout);
        runs.Add(media > 0 && alive == options.players ? speed : -1);
    }
    std::printf("play_speed_median=%.3f spread=%.3f-%.3f players=%d load_average_1min_end=%.2f\n",
                runs.Median(), runs.Min(), runs.Max(), options.players, bench::LoadAverage());
    task.StopTask(taskId, true);
    task.wait();
    return runs.Complete() ? 0 : 1;
}
