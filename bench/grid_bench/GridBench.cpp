// grid_bench [--seconds N] [--long-minutes N] [--no-grid] [--no-seek] [--four-k N [--four-k-clip
// PATH]]
//            [--cores LIST]
// Runs on its own Xvfb, pinned to the cores LIST names ("0-1" by default, "2,5" or "4-5" to leave
// cores another job uses), with every thread and child it starts.
// Grid: a 16-window play area plays 16 copies of a 1280x720 25 fps H.264 clip (60 s by default)
// to their ends, and then 16 copies of a clip twice as long; ffmpeg decodes the same 16 files at
// once, each length in turn. Both sides are measured by difference: the CPU of the long grid less
// that of the short one, so that what a side pays once per grid (ffmpeg's 16 process start-ups
// and probes, our 16 opens, probes and closes) falls out and the figures compare the same extra
// seconds of 16 decodes, ours also painting them. The sides take turns three times each in the
// order ours, ffmpeg, ffmpeg, ours, ours, ffmpeg. Prints grid_dropped_frames= (pictures that never
// reached the screen, worst run; grid_dropped_frames_runs= each run's), grid_dropped_not_presented=
// (those of them the layer never handed to a window), grid_cores_used= (our CPU seconds over the
// wall time, median), grid_open_gui_ms= (the longest the GUI thread went without its event loop
// from the 16 opens until every window showed a picture, worst run), grid_all_shown_ms= (from the
// first open until every window showed a picture, worst run; goal: 1 s; grid_all_shown_ms_runs=
// each run's), grid_cpu_ratio_vs_ffmpeg= and grid_cpu_ratio_vs_ffmpeg_our_threads= (its decoders
// given the frame threads the player's take side by side).
// Goals: no dropped picture, at most 1.5 cores, a ratio of at most 1.3.
// Seek: on a 1920x1080 recording encoded as a recorder would (10 minutes by default, a key picture
// every 10 s, B pictures), first_frame_ms= from the open to the first picture on screen and
// seek_frame_ms= from a seek to a time in the middle of a group of pictures to that very picture
// on screen (a run showing another picture fails), each beside ffmpeg's libraries doing the same
// in this process: open, probe and decode the first picture; seek back to the key picture and
// decode up to the asked one, as -ss does. Neither side counts a process's start-up; ours counts
// the painting besides. Goals: first frame at most 100 ms, seek at most 150 ms.
// 4K (with --four-k N): a 3840x2160 25 fps H.265 clip of N seconds, a key picture every 4 s,
// played in one window on its own and as the last window of 16 whose 15 others close once it
// shows its first picture (its decoder opens with a sixteenth of the cores and takes its share
// again at a key picture), each beside ffmpeg decoding the clip alone. Prints
// fourk_dropped_frames= and fourk_after_others_dropped_frames=, fourk_late_ms= and
// fourk_after_others_late_ms= (from the first picture to the end beyond the clip's length: a
// decoder that falls behind slows the play), worst run, _runs= each run's, and
// fourk_cpu_ratio_vs_ffmpeg= (the window on its own). Goal: no dropped picture, nothing late.
// --four-k-clip plays a clip made before (N seconds of 25 fps) instead of encoding one, which
// takes minutes on two cores.
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include "CDlgShow.h"
#include "CMirovoDlg.h"
#include "CPlayWnd.h"
#include "CorePinning.h"
#include "EventLoopWait.h"
#include "GuiStallWatch.h"
#include "HeapPolicy.h"
#include "OpenInfo.h"
#include "PeerComparison.h"
#include "PeerDecode.h"
#include "SideRuns.h"
#include "VideoSurfaceLabel.h"
#include "XvfbTestMain.h"

namespace {

constexpr int kGridWindows = 16;
// Wakes the event loop for conditions that change without an event of their own.
constexpr int kPollMs = 2;
// The long recording's key picture interval, and the length of a picture at 25 a second.
constexpr int kKeyIntervalS = 10;
constexpr int64_t kPictureMs = 40;
// The 4K clip's key picture interval.
constexpr int kFourKKeyIntervalS = 4;

double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool Ffmpeg(const QStringList& args, int timeoutMs)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-nostdin"} + args);
    return ffmpeg.waitForFinished(timeoutMs) && ffmpeg.exitStatus() == QProcess::NormalExit &&
           ffmpeg.exitCode() == 0;
}

// `encoding` names the encoder and its options.
bool MakeClip(const QString& path, const QString& size, int seconds, const QStringList& encoding)
{
    return Ffmpeg(
        QStringList{"-y", "-f", "lavfi", "-i",
                    QString("testsrc2=size=%1:rate=25:duration=%2").arg(size).arg(seconds)} +
            encoding + QStringList{"-pix_fmt", "yuv420p", "-movflags", "+faststart", path},
        30 * 60 * 1000);
}

// Runs the event loop until `done` holds or `timeoutMs` passes; whether it held. The thread sleeps
// in the event loop as a player's GUI thread does, so that our CPU time holds no polling.
template <typename Condition>
bool Until(Condition done, int timeoutMs)
{
    return benchcommon::RunEventsUntil(done, timeoutMs, kPollMs, [] {});
}

VideoSurfaceLabel* Surface(CDlgShow& area, int i)
{
    return area.GetPlayWnd(i)->findChild<VideoSurfaceLabel*>("m_pDisplayWnd");
}

// A main window with its play area filling a 1280x720 screen area.
struct Player {
    Player()
    {
        area = new CDlgShow(&main);
        area->SetMainWnd(&main);
        main.resize(1280, 720);
        area->setGeometry(main.rect());
        main.show();
    }

    bool Open(int i, const QString& path)
    {
        OpenInfo info;
        info.nMediaType = 1;
        info.strPath = path;
        return area->OpenInWnd(i, &info);
    }

    CMirovoDlg main;
    CDlgShow* area;
};

struct GridRun {
    double cpuSeconds = -1;
    double coresUsed = -1;
    long long dropped = -1;
    long long notPresented = -1;  // of the dropped: never handed to the window by the layer
    double openMs = -1;      // the longest GUI stall from the 16 opens to a picture in every window
    double allShownMs = -1;  // from the first open to a picture on screen in every window
};

GridRun PlayGrid(const QStringList& clips, int seconds)
{
    GridRun run;
    Player player;
    player.area->SetPlayWndNum(kGridWindows);
    int ended = 0;
    QObject::connect(player.area, &CDlgShow::Sig_FileEnd, [&ended](int) { return ++ended > 0; });
    Until([] { return false; }, 200);  // the layout settles on screen
    QElapsedTimer wall;
    const double before = CpuSeconds(RUSAGE_SELF);
    wall.start();
    auto stall = std::make_unique<testenv::GuiStallWatch>();
    for (int i = 0; i < kGridWindows; ++i) {
        if (!player.Open(i, clips[i]))
            return run;
    }
    const auto allShown = [&] {
        for (int i = 0; i < kGridWindows; ++i) {
            if (Surface(*player.area, i)->GetFrameCounts().shown == 0)
                return false;
        }
        return true;
    };
    if (!Until(allShown, 60000))
        return run;
    const double openMs = stall->LongestMs();
    const double allShownMs = wall.nsecsElapsed() / 1e6;
    stall.reset();  // its ticks would count as playing's CPU
    const bool allEnded = Until([&] { return ended == kGridWindows; }, seconds * 3000 + 60000);
    const double cpu = CpuSeconds(RUSAGE_SELF) - before;
    const double elapsed = wall.elapsed() / 1000.0;
    // A window's last picture comes with its end and is painted a moment later: a picture still
    // waiting for its repaint is not lost.
    const auto allPainted = [&] {
        for (int i = 0; i < kGridWindows; ++i) {
            const auto counts = Surface(*player.area, i)->GetFrameCounts();
            if (counts.shown + counts.dropped < counts.presented)
                return false;
        }
        return true;
    };
    Until(allPainted, 2000);
    // The clips hold 25 pictures a second.
    const long long frames = seconds * 25LL;
    long long dropped = 0;
    long long notPresented = 0;
    for (int i = 0; i < kGridWindows; ++i) {
        const auto counts = Surface(*player.area, i)->GetFrameCounts();
        dropped += std::max(0LL, frames - static_cast<long long>(counts.shown));
        notPresented += std::max(0LL, frames - static_cast<long long>(counts.presented));
    }
    for (int i = 0; i < kGridWindows; ++i)
        player.area->GetPlayWnd(i)->Close();
    if (!allEnded)
        return run;
    run.cpuSeconds = cpu;
    run.coresUsed = cpu / elapsed;
    run.dropped = dropped;
    run.notPresented = notPresented;
    run.openMs = openMs;
    run.allShownMs = allShownMs;
    return run;
}

// The frame threads the player's decoders take side by side, as ffmpeg's -threads gives them:
// each its share of the cores once all are open (the first ones opened take theirs at their next
// key picture, a second into the clips).
QStringList PlayerThreads(int decoders)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof(set), &set);
    const int cores = std::max(1, CPU_COUNT(&set));
    QStringList threads;
    for (int open = 1; open <= decoders; ++open)
        threads << QString::number(decoders == 1 ? 0 : std::max(1, cores / decoders));
    return threads;
}

// Runs an ffmpeg for each argument list at once; their CPU seconds, or -1 when one failed.
double FfmpegsCpu(const std::vector<QStringList>& runs)
{
    const double before = CpuSeconds(RUSAGE_CHILDREN);
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const QStringList& args : runs) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->start(
            "ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-nostdin"} + args);
    }
    bool ok = true;
    for (const auto& process : processes)
        ok = process->waitForFinished(-1) && process->exitStatus() == QProcess::NormalExit &&
             process->exitCode() == 0 && ok;
    const double cpu = CpuSeconds(RUSAGE_CHILDREN) - before;
    return ok ? cpu : -1;
}

// 16 ffmpeg decodes of the clips at once, decoder i with threads[i] frame threads (empty: the
// tool's own choice); their processes' CPU seconds, or -1 when one failed.
double FfmpegGridCpu(const QStringList& clips, const QStringList& threads = {})
{
    std::vector<QStringList> decodes;
    for (int i = 0; i < clips.size(); ++i) {
        QStringList args;
        if (i < threads.size())
            args << "-threads" << threads[i];
        decodes.push_back(args + QStringList{"-i", clips[i], "-f", "null", "-"});
    }
    return FfmpegsCpu(decodes);
}

// The CPU seconds a side spent on the long grid beyond the short one; -1 when either failed.
double Difference(double longer, double shorter)
{
    return longer < 0 || shorter < 0 ? -1 : longer - shorter;
}

// The 16 copies of a 1280x720 clip of `seconds`, named after `name`; empty when one failed.
QStringList GridClips(const QTemporaryDir& dir, const QString& name, int seconds)
{
    const QString clip = dir.filePath(name + ".mp4");
    if (!MakeClip(clip, "1280x720", seconds,
                  {"-c:v", "libx264", "-preset", "veryfast", "-g", "25", "-bf", "2"}))
        return {};
    QStringList clips;
    for (int i = 0; i < kGridWindows; ++i) {
        const QString copy = dir.filePath(QString("%1_%2.mp4").arg(name).arg(i));
        if (!QFile::copy(clip, copy))
            return {};
        clips << copy;
    }
    return clips;
}

// From the open to ffmpeg's libraries' first decoded picture of `clip`.
double FfmpegFirstFrameMs(const QString& clip)
{
    QElapsedTimer timer;
    timer.start();
    bench::PeerDecode peer;
    if (!peer.Open(clip.toStdString()) || !peer.FirstPicture())
        return -1;
    return timer.nsecsElapsed() / 1e6;
}

// From the open (the layer's open file call) to the first picture on screen, in a one-window area.
double OurFirstFrameMs(const QString& clip)
{
    Player player;
    Until([] { return false; }, 100);
    QElapsedTimer timer;
    timer.start();
    if (!player.Open(0, clip))
        return -1;
    VideoSurfaceLabel* surface = Surface(*player.area, 0);
    if (!Until([surface] { return surface->GetFrameCounts().shown > 0; }, 30000))
        return -1;
    return timer.nsecsElapsed() / 1e6;
}

// The seek targets in ms, spread over the recording and never in order, each 5.48 s into a group
// of pictures (a key picture every 10 s): 137 pictures after the last key picture.
std::vector<int64_t> SeekTargets(int totalSeconds)
{
    std::vector<int64_t> targets;
    for (double at : {0.55, 0.2, 0.85, 0.4, 0.7})
        targets.push_back(
            static_cast<int64_t>(totalSeconds * at / kKeyIntervalS) * kKeyIntervalS * 1000 + 5480);
    return targets;
}

// From a seek to the picture of the new position on screen; the median over the targets. The
// window is paused and has stopped showing pictures before each seek, so the first picture that
// reaches the screen afterwards is the seek's.
double OurSeekFrameMs(const QString& clip, int totalSeconds)
{
    Player player;
    if (!player.Open(0, clip))
        return -1;
    VideoSurfaceLabel* surface = Surface(*player.area, 0);
    CPlayWnd* wnd = player.area->GetPlayWnd(0);
    if (!Until([surface] { return surface->GetFrameCounts().shown > 25; }, 30000) ||
        !player.area->PausePlay())
        return -1;
    std::vector<double> times;
    for (const int64_t target : SeekTargets(totalSeconds)) {
        uint64_t presented = surface->GetFrameCounts().presented;
        const auto quiet = [&] {
            Until([] { return false; }, 200);
            const uint64_t now = surface->GetFrameCounts().presented;
            return std::exchange(presented, now) == now;
        };
        if (!Until(quiet, 30000))
            return -1;
        const uint64_t shownBefore = surface->GetFrameCounts().shown;
        QElapsedTimer timer;
        timer.start();
        if (!player.area->SetPlayedTimeMs(target))
            return -1;
        if (!Until([&] { return surface->GetFrameCounts().shown > shownBefore; }, 30000))
            return -1;
        times.push_back(timer.nsecsElapsed() / 1e6);
        // The asked picture, not a key picture or any other one near it.
        const qint64 position = wnd->GetPlayedTimeEx();
        if (std::llabs(position - target) >= kPictureMs / 2) {
            std::fprintf(stderr, "grid_bench: the seek to %lld ms showed %lld ms\n",
                         static_cast<long long>(target), static_cast<long long>(position));
            return -1;
        }
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// From a seek to ffmpeg's libraries' decoded picture of the asked time; the median over the
// targets, on a file opened beforehand as the player's is.
double FfmpegSeekFrameMs(const QString& clip, int totalSeconds)
{
    bench::PeerDecode peer;
    if (!peer.Open(clip.toStdString()))
        return -1;
    std::vector<double> times;
    for (const int64_t target : SeekTargets(totalSeconds)) {
        QElapsedTimer timer;
        timer.start();
        if (!peer.SeekPicture(target))
            return -1;
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

int RunGrid(const QTemporaryDir& dir, int seconds)
{
    const QStringList shortClips = GridClips(dir, "grid720_short", seconds);
    const QStringList longClips = GridClips(dir, "grid720_long", 2 * seconds);
    if (shortClips.isEmpty() || longClips.isEmpty()) {
        std::fprintf(stderr, "grid_bench: cannot make the 720p clips with ffmpeg\n");
        return 1;
    }
    std::vector<GridRun> runs;
    // Besides the tool as it comes, its decoders with the frame threads ours take, so that the
    // figure does not rest on a thread count the peer could match.
    bench::SideRuns sameThreads;
    bench::PeerComparison grid(
        {"ours_grid_extra_cpu_s", "ffmpeg_grid_extra_cpu_s", "grid_cpu_ratio_vs_ffmpeg"});
    const bool done = grid.Run(
        [&] {
            runs.push_back(PlayGrid(longClips, 2 * seconds));
            const double longer = runs.back().cpuSeconds;
            runs.push_back(PlayGrid(shortClips, seconds));
            return Difference(longer, runs.back().cpuSeconds);
        },
        [&] {
            const QStringList threads = PlayerThreads(kGridWindows);
            sameThreads.Add(
                Difference(FfmpegGridCpu(longClips, threads), FfmpegGridCpu(shortClips, threads)));
            return Difference(FfmpegGridCpu(longClips), FfmpegGridCpu(shortClips));
        },
        bench::PeerComparison::kRounds, bench::PeerComparison::Order::Alternating);
    if (sameThreads.Complete() && grid.Ours().Complete()) {
        std::printf(
            "ffmpeg_our_threads_grid_extra_cpu_s_median=%.6g\n"
            "grid_cpu_ratio_vs_ffmpeg_our_threads=%.3f\n",
            sameThreads.Median(), grid.Ours().Median() / sameThreads.Median());
    }
    long long worstDropped = -1;
    long long itsNotPresented = -1;
    double longestOpenMs = -1;
    double longestAllShownMs = -1;
    std::vector<double> cores;
    QStringList eachDropped;
    QStringList eachAllShown;
    for (const GridRun& run : runs) {
        eachDropped << QString::number(run.dropped);
        eachAllShown << QString::number(run.allShownMs, 'f', 0);
        if (run.dropped > worstDropped) {
            worstDropped = run.dropped;
            itsNotPresented = run.notPresented;
        }
        if (run.coresUsed >= 0)
            cores.push_back(run.coresUsed);
        longestOpenMs = std::max(longestOpenMs, run.openMs);
        longestAllShownMs = std::max(longestAllShownMs, run.allShownMs);
    }
    std::sort(cores.begin(), cores.end());
    std::printf("grid_dropped_frames=%lld\ngrid_dropped_not_presented=%lld\n", worstDropped,
                itsNotPresented);
    std::printf("grid_dropped_frames_runs=%s\n", qPrintable(eachDropped.join(',')));
    std::printf("grid_cores_used=%.2f\n", cores.empty() ? -1.0 : cores[cores.size() / 2]);
    std::printf("grid_open_gui_ms=%.0f\n", longestOpenMs);
    std::printf("grid_all_shown_ms=%.0f\ngrid_all_shown_ms_runs=%s\n", longestAllShownMs,
                qPrintable(eachAllShown.join(',')));
    std::fflush(stdout);
    return done ? 0 : 1;
}

int RunSeek(const QTemporaryDir& dir, int minutes)
{
    const QString clip = dir.filePath("long1080.mp4");
    const int totalSeconds = minutes * 60;
    // x264's own choices but for a fixed key picture interval, so that the targets lie where
    // they are meant to, in the middle of a group.
    const QString keyInterval = QString::number(kKeyIntervalS * 25);
    if (!MakeClip(clip, "1920x1080", totalSeconds,
                  {"-c:v", "libx264", "-preset", "veryfast", "-g", keyInterval, "-keyint_min",
                   keyInterval, "-sc_threshold", "0"})) {
        std::fprintf(stderr, "grid_bench: cannot make the 1080p recording with ffmpeg\n");
        return 1;
    }
    bench::PeerComparison first(
        {"first_frame_ms", "ffmpeg_first_frame_ms", "first_frame_ratio_vs_ffmpeg"});
    bool done =
        first.Run([&] { return OurFirstFrameMs(clip); }, [&] { return FfmpegFirstFrameMs(clip); });
    bench::PeerComparison seek(
        {"seek_frame_ms", "ffmpeg_seek_frame_ms", "seek_frame_ratio_vs_ffmpeg"});
    done = seek.Run([&] { return OurSeekFrameMs(clip, totalSeconds); },
                    [&] { return FfmpegSeekFrameMs(clip, totalSeconds); }) &&
           done;
    std::printf("first_frame_ms=%.1f ffmpeg_first_frame_ms=%.1f\n", first.Ours().Median(),
                first.Peer().Median());
    std::printf("seek_frame_ms=%.1f ffmpeg_seek_frame_ms=%.1f\n", seek.Ours().Median(),
                seek.Peer().Median());
    std::fflush(stdout);
    return done ? 0 : 1;
}

// One window playing the 4K clip: our CPU seconds, its pictures that never reached the screen,
// and how much longer than the clip it took from its first picture to its end (a decoder that
// falls behind makes the play slower rather than lose pictures).
struct FourKRun {
    double cpuSeconds = -1;
    long long dropped = -1;
    double lateMs = -1;
};

// Plays `clip` (`seconds` long) in the last window of an area, after `others` have each shown a
// picture in the windows before it; the others close once the clip shows its first picture.
FourKRun PlayFourK(const QString& clip, int seconds, const QStringList& others)
{
    FourKRun run;
    Player player;
    const int last = static_cast<int>(others.size());
    player.area->SetPlayWndNum(others.isEmpty() ? 1 : kGridWindows);
    bool ended = false;
    QObject::connect(player.area, &CDlgShow::Sig_FileEnd,
                     [&ended, last](int index) { return ended = ended || index == last; });
    Until([] { return false; }, 200);  // the layout settles on screen
    for (int i = 0; i < last; ++i) {
        if (!player.Open(i, others[i]))
            return run;
    }
    const auto othersShown = [&] {
        for (int i = 0; i < last; ++i) {
            if (Surface(*player.area, i)->GetFrameCounts().shown == 0)
                return false;
        }
        return true;
    };
    if (!Until(othersShown, 60000))
        return run;
    const double before = CpuSeconds(RUSAGE_SELF);
    if (!player.Open(last, clip))
        return run;
    VideoSurfaceLabel* surface = Surface(*player.area, last);
    if (!Until([surface] { return surface->GetFrameCounts().shown > 0; }, 60000))
        return run;
    QElapsedTimer playing;
    playing.start();
    for (int i = 0; i < last; ++i)
        player.area->GetPlayWnd(i)->Close();
    const bool done = Until([&ended] { return ended; }, seconds * 3000 + 60000);
    const double playedMs = static_cast<double>(playing.elapsed());
    const double cpu = CpuSeconds(RUSAGE_SELF) - before;
    Until(
        [surface] {
            const auto counts = surface->GetFrameCounts();
            return counts.shown + counts.dropped >= counts.presented;
        },
        2000);
    const long long shown = static_cast<long long>(surface->GetFrameCounts().shown);
    player.area->GetPlayWnd(last)->Close();
    if (!done)
        return run;
    run.cpuSeconds = cpu;
    run.dropped = std::max(0LL, seconds * 25LL - shown);
    run.lateMs = playedMs - static_cast<double>((seconds * 25LL - 1) * kPictureMs);
    return run;
}

// The worst of `runs`' dropped pictures and lateness and each run's, as "<name>_dropped_frames=",
// "<name>_late_ms=" and their "_runs=".
void PrintFourK(const char* name, const std::vector<FourKRun>& runs)
{
    long long worstDropped = -1;
    double worstLate = -1;
    QStringList dropped;
    QStringList late;
    for (const FourKRun& run : runs) {
        worstDropped = std::max(worstDropped, run.dropped);
        worstLate = std::max(worstLate, run.lateMs);
        dropped << QString::number(run.dropped);
        late << QString::number(run.lateMs, 'f', 0);
    }
    std::printf(
        "%1$s_dropped_frames=%2$lld\n%1$s_dropped_frames_runs=%3$s\n%1$s_late_ms=%4$.0f\n"
        "%1$s_late_ms_runs=%5$s\n",
        name, worstDropped, qPrintable(dropped.join(',')), worstLate, qPrintable(late.join(',')));
}

int RunFourK(const QTemporaryDir& dir, int seconds, const QString& madeClip)
{
    const QString clip = madeClip.isEmpty() ? dir.filePath("fourk_h265.mp4") : madeClip;
    // Closed groups, each key picture an IDR, as cameras send them.
    const QString keyInterval = QString::number(kFourKKeyIntervalS * 25);
    if (madeClip.isEmpty() &&
        !MakeClip(clip, "3840x2160", seconds,
                  {"-c:v", "libx265", "-preset", "veryfast", "-x265-params",
                   QString("log-level=error:keyint=%1:min-keyint=%1:open-gop=0").arg(keyInterval),
                   "-tag:v", "hvc1"})) {
        std::fprintf(stderr, "grid_bench: cannot make the 4K clip with ffmpeg\n");
        return 1;
    }
    const QStringList others = GridClips(dir, "fourk_others", seconds).mid(0, kGridWindows - 1);
    if (others.isEmpty()) {
        std::fprintf(stderr, "grid_bench: cannot make the 720p clips with ffmpeg\n");
        return 1;
    }
    std::vector<FourKRun> alone;
    std::vector<FourKRun> beside;
    bench::PeerComparison fourK(
        {"ours_fourk_cpu_s", "ffmpeg_fourk_cpu_s", "fourk_cpu_ratio_vs_ffmpeg"});
    const bool done = fourK.Run(
        [&] {
            beside.push_back(PlayFourK(clip, seconds, others));
            alone.push_back(PlayFourK(clip, seconds, {}));
            return alone.back().cpuSeconds;
        },
        [&] {
            return FfmpegsCpu({{"-i", clip, "-an", "-f", "null", "-"}});
        },
        bench::PeerComparison::kRounds, bench::PeerComparison::Order::Alternating);
    PrintFourK("fourk", alone);
    PrintFourK("fourk_after_others", beside);
    std::fflush(stdout);
    return done ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    pendula::SetProgramHeapPolicy();  // as the player's main, before any thread starts
    int seconds = 60;
    int minutes = 10;
    bool grid = true;
    bool seek = true;
    int fourKSeconds = 0;
    QString fourKClip;
    std::string cores = "0-1";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--long-minutes") == 0 && i + 1 < argc)
            minutes = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--no-grid") == 0)
            grid = false;
        else if (std::strcmp(argv[i], "--no-seek") == 0)
            seek = false;
        else if (std::strcmp(argv[i], "--cores") == 0 && i + 1 < argc)
            cores = argv[++i];
        else if (std::strcmp(argv[i], "--four-k") == 0 && i + 1 < argc)
            fourKSeconds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--four-k-clip") == 0 && i + 1 < argc)
            fourKClip = QString::fromLocal8Bit(argv[++i]);
    }
    if (!bench::PinToCores(bench::ParseCores(cores))) {
        std::fprintf(stderr, "grid_bench: cannot pin to cores %s\n", cores.c_str());
        return 1;
    }
    std::printf("pinned_cores=%s\n", cores.c_str());
    return testenv::RunWithXvfb(argc, argv, "1280x720", [&] {
        QTemporaryDir dir;
        int result = 0;
        if (grid)
            result |= RunGrid(dir, seconds);
        if (seek)
            result |= RunSeek(dir, minutes);
        if (fourKSeconds > 0)
            result |= RunFourK(dir, fourKSeconds, fourKClip);
        return result;
    });
}
