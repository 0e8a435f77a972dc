// How far a file task's sound plays from its pictures while the engine publishes many file tasks
// at once. The engine publishes forty tasks of one recording over RTSP as the program does (task
// threads, transform, pacing, server); each run GStreamer (rtspsrc with a 200 ms jitter buffer)
// and ffmpeg play one or a few of them for some 20 s. The recording carries a flash and the start
// of a 40 ms beep at the same instants once a second. Printed per run: each player's beep minus
// flash offsets (median, min, max, each offset), whether any lay beyond 40 ms, the load, the
// cores the engine kept busy, the pace of one watched publish (media seconds per wall second, as
// publish_pace_bench's checking player reads it), and what a third player over TCP received of
// that publish (how its sender reports held their line, how late each kind's packets came for
// the instants the reports give them). Exits non-zero when a run failed (a task or a player gave
// nothing).
//
// Usage: sound_step_bench [--tasks N] [--watched W] [--seconds S] [--runs R] [--file PATH]
//                         [--engine-cores LIST] [--player-cores LIST]
// The default recording is the publish_media fixture's (SUITE_FIXTURES_DIR, as ctest sets it).
#include <QCoreApplication>
#include <QFileInfo>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "CheckingPlayer.h"
#include "CorePinning.h"
#include "EngineTestKit.h"
#include "FlashOffsets.h"
#include "MarkerPlayers.h"
#include "PeerComparison.h"
#include "ProcessCpu.h"
#include "SenderReportLog.h"
#include "TestEnv.h"
#include "engine/CThreadLocalFile.h"
#include "probe/PublishTypes.h"

namespace {

using LocalTask = enginetest::Task<CThreadLocalFile>;

// What a viewer takes for one event lies within 40 ms.
constexpr double kInStep = 0.04;
// A player lines the kinds up by the sender reports, which come each second: ffmpeg from its first
// pair; GStreamer with a short jitter buffer, which times packets by their arrival, over several
// (some six seconds, eight on a loaded machine).
constexpr double kFfmpegSettling = 1.5;
constexpr double kGstreamerSettling = 8;
// The recordings send a key picture each second.
constexpr std::chrono::seconds kJoining(2);

struct Options {
    int tasks = 40;
    int watched = 1;
    int seconds = 20;
    int runs = 5;
    std::string file;
    // Where the engine's threads run, and where the players run ("0-1", "2,5"; empty: anywhere):
    // a publish starved of cores apart from players starved of them. Players keep the engine's
    // cores unless told others.
    std::string engineCores;
    std::string playerCores;
};

Options Parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (name == "--tasks")
            options.tasks = value;
        else if (name == "--watched")
            options.watched = value;
        else if (name == "--seconds")
            options.seconds = value;
        else if (name == "--runs")
            options.runs = value;
        else if (name == "--file")
            options.file = argv[i + 1];
        else if (name == "--engine-cores")
            options.engineCores = argv[i + 1];
        else if (name == "--player-cores")
            options.playerCores = argv[i + 1];
    }
    return options;
}

// One peer's plays of one run, and how long it takes to line the kinds up.
struct PeerRun {
    const char* peer;
    double settling;
    std::vector<std::future<enginetest::Played>> plays;
};

// Waits for the peer's plays and prints its line of the run; whether it saw flashes. `swung`
// becomes true when a beep lay beyond kInStep from its flash.
bool PrintPeer(PeerRun& run, bool& swung)
{
    bench::FlashOffsets offsets;
    // Every flash from the first picture on, the player's settling too: a swing shows there.
    bench::FlashOffsets fromStart;
    for (auto& play : run.plays) {
        const enginetest::Played played = enginetest::Await(play);
        offsets.Add(played, run.settling);
        fromStart.Add(played, 0);
    }
    const bool beyond = offsets.Worst() > kInStep;
    swung = swung || beyond;
    std::printf(
        "  %s: beep_minus_flash_ms median=%+.0f min=%+.0f max=%+.0f flashes=%zu%s\n"
        "    offsets_ms: %s\n    from_first_picture_ms: %s\n",
        run.peer, offsets.Median() * 1000, offsets.Min() * 1000, offsets.Max() * 1000,
        offsets.Count(), beyond ? " BEYOND_40MS" : "", offsets.Text().c_str(),
        fromStart.Text().c_str());
    return !offsets.Empty();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    enginetest::UseFreePorts();
    Options options = Parse(argc, argv);
    if (options.file.empty())
        options.file = testenv::Fixture("publish/av_aac_grouped.ts");
    if (!QFileInfo::exists(QString::fromStdString(options.file))) {
        std::fprintf(stderr, "no recording at %s (run the publish_media fixture first)\n",
                     options.file.c_str());
        return 1;
    }
    // The engine's threads start from this one and keep its cores.
    if (!options.engineCores.empty() &&
        !bench::PinToCores(bench::ParseCores(options.engineCores))) {
        std::fprintf(stderr, "could not run on cores %s\n", options.engineCores.c_str());
        return 1;
    }
    const std::vector<int> playerCores = bench::ParseCores(options.playerCores);
    std::vector<std::unique_ptr<LocalTask>> tasks;
    for (int i = 0; i < options.tasks; ++i) {
        tasks.push_back(std::make_unique<LocalTask>(options.file, mediaprobe::RVH_PUBLISH_RTSP));
        if (!tasks.back()->started || !tasks.back()->events->WaitFor("state:0")) {
            std::fprintf(stderr, "task %d did not start: %s\n", i,
                         tasks.back()->events->Text().c_str());
            return 1;
        }
    }
    std::printf("tasks=%d watched=%d seconds=%d file=%s load_average_1min_start=%.2f\n",
                options.tasks, options.watched, options.seconds, options.file.c_str(),
                bench::LoadAverage());
    std::fflush(stdout);
    bool complete = true;
    int swungRuns = 0;
    for (int run = 0; run < options.runs; ++run) {
        PeerRun byGstreamer{"gstreamer_latency200", kGstreamerSettling, {}};
        PeerRun byFfmpeg{"ffmpeg", kFfmpegSettling, {}};
        std::string watched;
        std::string watchedUrl;
        // Each run watches other tasks: a fault of one task's timing shows in some run.
        for (int k = 0; k < options.watched; ++k) {
            const LocalTask& task = *tasks[(run * options.watched + k) % options.tasks];
            const std::string url = enginetest::PullUrl(mediaprobe::RVH_PUBLISH_RTSP, 0, task.name);
            watched += (watched.empty() ? "" : ",") + std::to_string(task.id);
            watchedUrl = k == 0 ? url : watchedUrl;
            const double seconds = options.seconds;
            byGstreamer.plays.push_back(std::async(std::launch::async, [url, seconds, playerCores] {
                // The player's process starts from this thread and keeps its cores.
                bench::PinToCores(playerCores);
                return enginetest::PlayWithGstreamer(
                    "uridecodebin buffer-size=32768 uri='" + url + "' source::latency=200 name=d",
                    true, seconds);
            }));
            byFfmpeg.plays.push_back(std::async(std::launch::async, [url, seconds, playerCores] {
                bench::PinToCores(playerCores);
                return enginetest::PlayWithFfmpeg("-rtsp_transport udp", url, seconds);
            }));
        }
        std::printf("run %d: tasks_watched=%s load_start=%.2f\n", run + 1, watched.c_str(),
                    bench::LoadAverage());
        // How much media time the first watched task sends over the run's wall time: whether
        // the publish keeps its pace under the load.
        auto pace = std::async(std::launch::async, [url = watchedUrl, seconds = options.seconds] {
            bench::CheckingPlayer checking;
            if (!checking.Play(url))
                return -1.0;
            // A player joins at the next key picture: what comes before it is no pace.
            checking.MediaSecondsUntil(std::chrono::steady_clock::now() + kJoining);
            return checking.MediaSecondsUntil(std::chrono::steady_clock::now() +
                                              std::chrono::seconds(seconds)) /
                   seconds;
        });
        // What the first watched task's player receives: its reports and its packets' times.
        bench::SenderReportLog received(watchedUrl, options.seconds);
        const double cpuBefore = bench::ProcessCpuSeconds(getpid());
        const auto wallBefore = std::chrono::steady_clock::now();
        bool swung = false;
        complete = PrintPeer(byGstreamer, swung) && complete;
        complete = PrintPeer(byFfmpeg, swung) && complete;
        // The cores the engine (every task and the server) kept busy while the players played.
        const double cores =
            (bench::ProcessCpuSeconds(getpid()) - cpuBefore) /
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        std::printf("  swung_beyond_40ms=%s load_end=%.2f engine_cores=%.2f publish_pace=%.3f\n",
                    swung ? "yes" : "no", bench::LoadAverage(), cores, enginetest::Await(pace));
        std::printf("%s", received.Summary().c_str());
        std::fflush(stdout);
        swungRuns += swung ? 1 : 0;
    }
    std::printf("runs_swung_beyond_40ms=%d/%d tasks=%d load_average_1min_end=%.2f\n", swungRuns,
                options.runs, options.tasks, bench::LoadAverage());
    for (auto& task : tasks)
        complete = task->End() && complete;
    return complete ? 0 : 1;
}
