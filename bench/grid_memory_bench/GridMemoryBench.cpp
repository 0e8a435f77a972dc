// grid_memory_bench [--seconds N] [--rounds N] [--cores LIST]
// Runs on its own Xvfb, pinned to the cores LIST names ("2-7" by default).
// The player's main window, with the player's heap policy and a program folder of its own, plays 16
// copies of a 1280x720 25 fps H.264 clip (20 s by default) in its 16-window layout for two seconds
// and every window is stopped, as Ctrl+S does; they are closed, opened again and play to their
// ends, where the main window stops them as it does in the program, then every window is closed.
// This is done `rounds` times (2 by default), so that memory a round keeps shows as growth. Prints
// grid_base_rss_mb= (the window before the first open), grid_peak_rss_mb= (the highest resident
// memory sampled while the windows play, worst round), grid_stopped_rss_mb=, grid_ended_rss_mb=
// and grid_closed_rss_mb= (resident memory a moment after every window stopped, ended or closed,
// last round). Goals: a peak of at most 1200 MB; stopped, ended and closed, back near the base.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include "CDlgShow.h"
#include "CMirovoDlg.h"
#include "CPlayWnd.h"
#include "CorePinning.h"
#include "EventLoopWait.h"
#include "GridClips.h"
#include "HeapPolicy.h"
#include "OpenInfo.h"
#include "ProgramFolder.h"
#include "XvfbTestMain.h"

namespace {

constexpr int kGridWindows = 16;
constexpr int kSampleMs = 50;

// The process's resident memory in MB, from /proc.
double ResidentMb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    }
    return -1;
}

// Runs the event loop until `done` holds or `timeoutMs` passes, calling `sample` every few ms.
template <typename Condition, typename Sample>
bool Until(Condition done, int timeoutMs, Sample sample)
{
    return benchcommon::RunEventsUntil(done, timeoutMs, kSampleMs, sample);
}

struct Round {
    double peakMb = -1;
    double stoppedMb = -1;
    double endedMb = -1;
    double closedMb = -1;
};

bool OpenAll(CDlgShow& area, const QStringList& clips)
{
    for (int i = 0; i < kGridWindows; ++i) {
        OpenInfo info;
        info.nMediaType = 1;
        info.strPath = clips[i];
        if (!area.OpenInWnd(i, &info))
            return false;
    }
    return true;
}

// Resident memory once what the windows just let go of has settled: freed memory goes back
// within a moment.
double SettledMb()
{
    Until([] { return false; }, 1000, [] {});
    return ResidentMb();
}

void CloseAll(CDlgShow& area)
{
    for (int i = 0; i < kGridWindows; ++i)
        area.GetPlayWnd(i)->Close();
}

// One round: play the 16 clips for a moment and stop them, close them; play them again to their
// ends, close them; sampling all along.
Round PlayRound(CDlgShow& area, const QStringList& clips, int seconds)
{
    Round round;
    double peak = 0;
    const auto sample = [&peak] { peak = std::max(peak, ResidentMb()); };
    if (!OpenAll(area, clips))
        return round;
    Until([] { return false; }, 2000, sample);
    for (int i = 0; i < kGridWindows; ++i)
        area.GetPlayWnd(i)->Stop();
    round.stoppedMb = SettledMb();
    CloseAll(area);
    int ended = 0;
    const auto connection =
        QObject::connect(&area, &CDlgShow::Sig_FileEnd, [&ended](int) { return ++ended > 0; });
    const bool opened = OpenAll(area, clips);
    const bool allEnded =
        opened && Until([&] { return ended == kGridWindows; }, seconds * 3000 + 60000, sample);
    QObject::disconnect(connection);
    round.endedMb = SettledMb();
    CloseAll(area);
    round.closedMb = SettledMb();
    if (allEnded)
        round.peakMb = peak;
    return round;
}

int Run(int seconds, int rounds)
{
    QTemporaryDir dir;
    const QStringList clips = bench::MakeGridClips(dir, kGridWindows, seconds);
    if (clips.isEmpty()) {
        std::fprintf(stderr, "grid_memory_bench: cannot make the 720p clips with ffmpeg\n");
        return 1;
    }
    // The settings the main window writes go to a folder of its own, beside the build's skins and
    // languages.
    QTemporaryDir folder;
    const QString bin = QCoreApplication::applicationDirPath();
    for (const char* name : {"skins", "languages", "GlobalLanguageConfig.xml"})
        QFile::link(bin + "/" + name, folder.filePath(name));
    pendula::SetProgramFolder(folder.path());
    CMirovoDlg main;
    if (!main.Init()) {
        std::fprintf(stderr, "grid_memory_bench: the main window did not start\n");
        return 1;
    }
    main.resize(1280, 720);
    main.show();
    CDlgShow* area = main.PlayArea();
    area->SetPlayWndNum(kGridWindows);
    Until([] { return false; }, 500, [] {});  // the layout settles on screen
    const double base = ResidentMb();
    double worstPeak = -1;
    Round last;
    for (int r = 0; r < rounds; ++r) {
        last = PlayRound(*area, clips, seconds);
        if (last.peakMb < 0) {
            std::fprintf(stderr, "grid_memory_bench: round %d did not play to its end\n", r + 1);
            return 1;
        }
        worstPeak = std::max(worstPeak, last.peakMb);
        std::printf(
            "round=%d peak_rss_mb=%.0f stopped_rss_mb=%.0f ended_rss_mb=%.0f "
            "closed_rss_mb=%.0f\n",
            r + 1, last.peakMb, last.stoppedMb, last.endedMb, last.closedMb);
    }
    std::printf(
        "grid_base_rss_mb=%.0f\ngrid_peak_rss_mb=%.0f\ngrid_stopped_rss_mb=%.0f\n"
        "grid_ended_rss_mb=%.0f\ngrid_closed_rss_mb=%.0f\n",
        base, worstPeak, last.stoppedMb, last.endedMb, last.closedMb);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    pendula::SetProgramHeapPolicy();  // as the player's main, before any thread starts
    int seconds = 20;
    int rounds = 2;
    std::string cores = "2-7";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--cores") == 0 && i + 1 < argc)
            cores = argv[++i];
    }
    if (!bench::PinToCores(bench::ParseCores(cores))) {
        std::fprintf(stderr, "grid_memory_bench: cannot pin to cores %s\n", cores.c_str());
        return 1;
    }
    std::printf("pinned_cores=%s\n", cores.c_str());
    return testenv::RunWithXvfb(argc, argv, "1280x720", [&] { return Run(seconds, rounds); });
}
