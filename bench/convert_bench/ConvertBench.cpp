// convert_bench [--seconds N] [--size WxH] [--clips N]
// Makes a recording with the ffmpeg tool (H.264 without B pictures, G.711 A-law; 10 minutes of
// 1920x1080 at 25 pictures a second by default, so that the tool's start-up weighs nothing), then
// runs two jobs by the conversion layer and by the ffmpeg tool with the same settings, alternately,
// three times each, and compares the CPU seconds each side spends (medians):
//   remux_ratio_vs_ffmpeg=      the recording copied into AVI
//   transcode_ratio_vs_ffmpeg=  the video re-encoded by libx264 (veryfast, 2000 kbit/s, a key
//                               frame every 2 s, no B pictures) into AVI
// Then a folder of short clips (30 by default) goes through the file task queue, each clip into
// TS with its H.264 copied and its A-law turned into 8 kHz mu-law (wall seconds from the first
// start to the last end), measured twice:
//   folder_queue_ratio_vs_own_runner=  against our own runner converting the same clips one by
//                                      one (the sum of its runs): what the queue adds to our runner
//   folder_ratio_vs_ffmpeg=            against the ffmpeg tool doing the same conversion of the
//   same
//                                      clips, one process a file, one after the other
// Goals: transcode at most 1.02, folder queue against our own runner at most 1.2. Build in Release
// and pin to two cores (taskset -c 0,1). Exits non-zero when a run failed.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QStringList>

#include "FolderQueueRun.h"
#include "PeerComparison.h"
#include "Trevox.h"
#include "stream_server/RunCommand.h"

namespace {

constexpr int32_t kAvi = 7;
constexpr int32_t kH264 = 0x100;
constexpr int32_t kAlaw = 0x7111;
constexpr int32_t kTranscodeKbps = 2000;
constexpr int kClipSeconds = 10;
constexpr std::chrono::milliseconds kPoll{2};

struct Settings {
    int seconds = 600;
    std::string size = "1920x1080";
    int clips = 30;
};

double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the ffmpeg tool with `args` (quoted for the shell, which sees only our own paths) and says
// whether it made `output`.
bool RunFfmpeg(const std::vector<std::string>& args, const std::string& output)
{
    std::filesystem::remove(output);
    std::string command = "ffmpeg -hide_banner -loglevel error -nostdin -y";
    for (const std::string& arg : args) {
        command += " '" + arg + "'";
    }
    testnet::RunCommand(command + " " + "'" + output + "' </dev/null");
    return std::filesystem::exists(output) && std::filesystem::file_size(output) > 0;
}

bool MakeRecording(const std::string& path, int seconds, const std::string& size)
{
    const std::string duration = std::to_string(seconds);
    return RunFfmpeg(
        {"-f",   "lavfi",    "-i",       "testsrc2=size=" + size + ":rate=25:duration=" + duration,
         "-f",   "lavfi",    "-i",       "sine=frequency=440:sample_rate=8000:duration=" + duration,
         "-c:v", "libx264",  "-preset",  "veryfast",
         "-g",   "50",       "-bf",      "0",
         "-b:v", "4000k",    "-pix_fmt", "yuv420p",
         "-c:a", "pcm_alaw", "-shortest"},
        path);
}

// CPU seconds our layer spends on the job (all its threads, in this process); negative on
// failure.
double OursCpu(const std::string& source, const std::string& target, bool transcode)
{
    MEDIA_INFO info;
    std::memset(&info, 0, sizeof(info));
    info.dwSysFormat = kAvi;
    info.dwHasVideo = 1;
    info.dwVideoCodec = kH264;
    info.dwHasAudio = 1;
    info.dwAudioCodec = kAlaw;
    info.wAudioChannels = 1;
    info.wBitsPerSample = 16;
    info.dwVideoBitRate = transcode ? kTranscodeKbps : 0;
    std::filesystem::remove(target);
    const double before = CpuSeconds(RUSAGE_SELF);
    TVX_HANDLE handle = TVX_CreateHandle();
    float progress = 0.0f;
    bool ok = TVX_SetTargetMediaInfo(handle, &info) == 0 &&
              TVX_Start(handle, source.c_str(), target.c_str()) == 0;
    while (ok && progress < 1.0f) {
        std::this_thread::sleep_for(kPoll);
        ok = TVX_GetProgress(handle, &progress) == 0;
    }
    TVX_DestroyHandle(handle);
    const double spent = CpuSeconds(RUSAGE_SELF) - before;
    return ok ? spent : -1.0;
}

// CPU seconds the ffmpeg tool spends on the same job; negative on failure.
double FfmpegCpu(const std::string& source, const std::string& target, bool transcode)
{
    std::vector<std::string> args = {"-i", source};
    if (transcode) {
        args.insert(args.end(),
                    {"-c:v", "libx264", "-preset", "veryfast", "-b:v",
                     std::to_string(kTranscodeKbps) + "k", "-g", "50", "-bf", "0", "-c:a", "copy"});
    } else {
        // AVI holds H.264 in Annex B, as our layer writes it.
        args.insert(args.end(), {"-c", "copy", "-bsf:v", "h264_mp4toannexb"});
    }
    const double before = CpuSeconds(RUSAGE_CHILDREN);
    const bool ok = RunFfmpeg(args, target);
    const double spent = CpuSeconds(RUSAGE_CHILDREN) - before;
    return ok ? spent : -1.0;
}

bool CompareJob(const std::string& source, const std::filesystem::path& dir, bool transcode)
{
    const std::string job = transcode ? "transcode" : "remux";
    bench::PeerComparison comparison(
        {job + "_ours_cpu_s", job + "_ffmpeg_cpu_s", job + "_ratio_vs_ffmpeg"});
    return comparison.Run(
        [&] { return OursCpu(source, (dir / "ours.avi").string(), transcode); },
        [&] { return FfmpegCpu(source, (dir / "ffmpeg.avi").string(), transcode); });
}

// Wall seconds of the ffmpeg tool converting `clips` as the queue does, one process a file, one
// after the other; negative on a failure.
double FfmpegFolderSeconds(const QStringList& clips, const std::filesystem::path& folder)
{
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto start = std::chrono::steady_clock::now();
    for (const QString& clip : clips) {
        const std::string source = clip.toStdString();
        const std::string target =
            (folder / std::filesystem::path(source).filename().replace_extension(".ts")).string();
        if (!RunFfmpeg(
                {"-i", source, "-c:v", "copy", "-c:a", "pcm_mulaw", "-ar", "8000", "-f", "mpegts"},
                target)) {
            return -1.0;
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool CompareFolder(const std::filesystem::path& dir, int count)
{
    QStringList clips;
    for (int i = 0; i < count; ++i) {
        const std::string clip = (dir / ("clip_" + std::to_string(i) + ".mkv")).string();
        if (i == 0 ? !MakeRecording(clip, kClipSeconds, "640x360")
                   : !std::filesystem::copy_file(dir / "clip_0.mkv", clip)) {
            std::fprintf(stderr, "could not make the clips\n");
            return false;
        }
        clips << QString::fromStdString(clip);
    }
    const QString out = QString::fromStdString((dir / "folder_out").string()) + "/";
    const auto queue = [&] { return convertbench::QueueSeconds(clips, out); };
    bench::PeerComparison ownRunner(
        {"folder_queue_s", "folder_own_runner_sum_s", "folder_queue_ratio_vs_own_runner"});
    bench::PeerComparison ffmpeg({"folder_queue_s", "folder_ffmpeg_s", "folder_ratio_vs_ffmpeg"});
    const bool ownRan =
        ownRunner.Run(queue, [&] { return convertbench::SingleSeconds(clips, out); });
    const bool ffmpegRan =
        ffmpeg.Run(queue, [&] { return FfmpegFolderSeconds(clips, dir / "folder_ffmpeg"); });
    return ownRan && ffmpegRan;
}

Settings ReadSettings(int argc, char** argv)
{
    Settings settings;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0) {
            settings.seconds = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--size") == 0) {
            settings.size = argv[i + 1];
        } else if (std::strcmp(argv[i], "--clips") == 0) {
            settings.clips = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    return settings;
}

}  // namespace

int main(int argc, char** argv)
{
    const Settings settings = ReadSettings(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("convert_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string source = (dir / "recording.mkv").string();
    bool ok = MakeRecording(source, settings.seconds, settings.size);
    if (!ok) {
        std::fprintf(stderr, "could not make the recording\n");
    }
    ok = ok && CompareJob(source, dir, false);
    ok = ok && CompareJob(source, dir, true);
    ok = ok && CompareFolder(dir, settings.clips);
    std::filesystem::remove_all(dir);
    return ok ? 0 : 1;
}
