/*
 * Generates recordings with widely spaced key pictures and measures how fast each plays over three
 * protocols side by side. For each group length RunGroupRows makes one source file, and RunOnce
 * publishes it three times, attaches a MediaArrivals to each publish point, keeps the Qt event
 * loop turning through a shared time window and then reads the speeds. The index into kProtocols
 * ties a task, its player and its row of figures together.
 */
#include "GroupRows.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "MediaArrivals.h"
#include "PeerComparison.h"
#include "SideRuns.h"
#include "engine/CThreadLocalFile.h"
#include "probe/PortConfig.h"
#include "probe/PublishTypes.h"
#include "probe/TaskHelpers.h"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

struct Protocol {
    const char* name;
    int type;
};
// The order is fixed by the run line in RunGroupRows, which prints speeds[0], [1] and [2] as RTSP,
// RTMP and HLS.
constexpr Protocol kProtocols[] = {{"RTSP", mediaprobe::RVH_PUBLISH_RTSP},
                                   {"RTMP", mediaprobe::RVH_PUBLISH_RTMP},
                                   {"HLS", mediaprobe::RVH_PUBLISH_HLS}};
constexpr int kGroupsMeasured = 3;

// Three groups of 640x360 at 25 pictures a second, a key picture every `groupSeconds`, as a
// camera's long-group encoder sends them.
bool MakeSource(const std::string& path, int groupSeconds)
{
    // At 25 pictures a second a 10 second group is 250 pictures. Setting both -g and -keyint_min
    // to that and switching scene cuts off keeps the key pictures exactly that far apart.
    const std::string pictures = std::to_string(25 * groupSeconds);
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=640x360:rate=25:duration=" +
        std::to_string(3 * groupSeconds) + " -c:v libx264 -preset ultrafast -g " + pictures +
        " -keyint_min " + pictures + " -sc_threshold 0 -bf 0 -pix_fmt yuv420p -f mpeg '" + path +
        "'";
    return std::system(command.c_str()) == 0;
}

std::string PlayerUrl(int publishType, const std::string& name)
{
    const mediaprobe::PortConfig* ports = mediaprobe::PortConfig::instance();
    if (publishType == mediaprobe::RVH_PUBLISH_HLS)
        return "http://127.0.0.1:" + std::to_string(ports->GetHttpPort()) + "/" + name + ".m3u8";
    if (publishType == mediaprobe::RVH_PUBLISH_RTMP)
        return "rtmp://127.0.0.1:" + std::to_string(ports->GetRtmpPort()) + "/" + name;
    return "rtsp://127.0.0.1:" + std::to_string(ports->GetRtspPort()) + "/vod/" + name;
}

// One task and the player that measures it.
struct Published {
    // Members are destroyed in reverse order, so when RunOnce returns early the player goes before
    // the task that feeds it.
    CThreadLocalFile task;
    int taskId = mediaprobe::NextTaskId();
    std::unique_ptr<MediaArrivals> arrivals;
};

// A plain sleep would leave events for this thread undelivered, so the wait alternates between
// handling them and short naps. It may overrun `end` by a little.
void ProcessEventsUntil(Clock::time_point end)
{
    while (Clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// One run of one group length over the three protocols at once; the speeds in protocol order.
bool RunOnce(const std::string& file, int groupSeconds, SideRuns (&speeds)[3])
{
    Published published[3];
    for (int i = 0; i < 3; ++i) {
        const std::string name = mediaprobe::MakeStreamName();
        if (!published[i].task.SetTask("bench", QString::fromStdString(file),
                                       QString::fromStdString(name), kProtocols[i].type,
                                       published[i].taskId)) {
            // A start that fails books -1 for all three protocols, so each row still gets one
            // figure per run; -1 is also what Speed gives when too little arrived.
            for (SideRuns& side : speeds)
                side.Add(-1);
            return false;
        }
        published[i].arrivals = std::make_unique<MediaArrivals>(
            kProtocols[i].type, PlayerUrl(kProtocols[i].type, name));
    }
    // RTSP players wait for the key picture after they join, and HLS lists its first segment at
    // the second key picture: the measurement starts after one group and a player's start.
    const auto from = Clock::now() + std::chrono::seconds(groupSeconds + 5);
    // With 10 second groups the window runs from 15 to 45 seconds after the last task was started,
    // with 20 second groups from 25 to 85.
    const auto to = from + std::chrono::seconds(kGroupsMeasured * groupSeconds);
    ProcessEventsUntil(to);
    bool complete = true;
    for (int i = 0; i < 3; ++i) {
        // The players are still reading at this point; Speed locks the list and ignores what
        // arrived after `to`.
        const double speed = published[i].arrivals->Speed(from, to);
        speeds[i].Add(speed);
        complete = complete && speed > 0;
        published[i].task.StopTask(published[i].taskId, true);
    }
    // All three tasks have been told to stop before the first wait, so they wind down together.
    // Each player is joined first, then its task is awaited in short slices with events handled in
    // between.
    for (Published& one : published) {
        one.arrivals.reset();
        while (!one.task.wait(20))
            QCoreApplication::processEvents();
    }
    return complete;
}

}  // namespace

bool RunGroupRows(int runs)
{
    QTemporaryDir folder;
    bool complete = true;
    for (const int groupSeconds : {10, 20}) {
        const std::string file =
            folder.filePath("group" + QString::number(groupSeconds) + ".ps").toStdString();
        if (!MakeSource(file, groupSeconds)) {
            std::fprintf(stderr, "could not make the source file\n");
            return false;
        }
        SideRuns speeds[3];
        for (int run = 0; run < runs; ++run) {
            // RunOnce stands left of the && so that it still runs after an earlier run has failed.
            complete = RunOnce(file, groupSeconds, speeds) && complete;
            std::printf("group=%ds run %d: RTSP=%.3f RTMP=%.3f HLS=%.3f load=%.2f\n", groupSeconds,
                        run + 1, speeds[0].Figures().back(), speeds[1].Figures().back(),
                        speeds[2].Figures().back(), LoadAverage());
            std::fflush(stdout);
        }
        for (int i = 0; i < 3; ++i)
            std::printf("group=%ds protocol=%s play_speed_median=%.3f spread=%.3f-%.3f runs=%d\n",
                        groupSeconds, kProtocols[i].name, speeds[i].Median(), speeds[i].Min(),
                        speeds[i].Max(), runs);
    }
    return complete;
}

}  // namespace bench
