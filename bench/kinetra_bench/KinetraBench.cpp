// kinetra_bench [--grid] [--seconds N] [--threads N]
// Makes an H.264 clip with the ffmpeg tool (1080p25, 60 s by default), feeds it to a port in stream
// mode through Kntr4_InputData as fast as the port takes it, with no display, counting pictures by
// the decode callback, and compares the CPU time per picture with
// `ffmpeg -threads N -i clip -f null -` using the same decoder thread count, the layer and ffmpeg
// taking turns three times each. Prints decode_ratio_vs_ffmpeg= (of the medians) and
// first_frame_ms= (from Kntr4_OpenFile and Kntr4_Play on the clip to the first decode callback).
// With --grid: 16 720p25 clips on 16 ports at once against 16 ffmpeg processes, printing
// grid16_ratio_vs_ffmpeg=. Goals: decode ratio <= 1.05, first frame <= 100 ms, grid ratio <= 1.10.
// Build in Release.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "Kinetra.h"
#include "PeerComparison.h"
#include "media/MediaHeader.h"
#include "media/MediaHeaderReader.h"

namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs a program and waits; no shell, the arguments as given.
bool Run(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// `count` ffmpeg decoders of `clip` at once; their CPU seconds, or -1 when one of them failed.
double FfmpegCpu(const std::string& clip, int threads, int count)
{
    const double before = CpuSeconds(RUSAGE_CHILDREN);
    std::vector<pid_t> children;
    const std::string threadArg = std::to_string(threads);
    for (int i = 0; i < count; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            execlp("ffmpeg", "ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-threads",
                   threadArg.c_str(), "-i", clip.c_str(), "-f", "null", "-", nullptr);
            _exit(127);
        }
        children.push_back(child);
    }
    bool ok = true;
    for (pid_t child : children) {
        int status = 0;
        ok = waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
             ok;
    }
    const double cpu = CpuSeconds(RUSAGE_CHILDREN) - before;
    return ok ? cpu : -1;
}

bool MakeClip(const std::string& path, const char* size, int seconds)
{
    return Run(
        {"ffmpeg",
         "-hide_banner",
         "-loglevel",
         "error",
         "-nostdin",
         "-y",
         "-f",
         "lavfi",
         "-i",
         std::string("testsrc2=size=") + size + ":rate=25:duration=" + std::to_string(seconds),
         "-c:v",
         "libx264",
         "-preset",
         "veryfast",
         "-g",
         "25",
         "-bf",
         "2",
         "-pix_fmt",
         "yuv420p",
         "-f",
         "mpeg",
         path});
}

struct Counter {
    std::atomic<int> pictures{0};
    std::atomic<int64_t> firstNs{0};
};

void OnDecode(int32_t, char*, int32_t, KNTR4_FRAME_INFO* info, void* user, int32_t)
{
    auto* counter = static_cast<Counter*>(user);
    if (info->nType == KNTR4_T_I420 && counter->pictures++ == 0) {
        counter->firstNs = Clock::now().time_since_epoch().count();
    }
}

// Streams `data` into `port` until every block is taken.
void Feed(int32_t port, const std::vector<uint8_t>& data)
{
    constexpr size_t kChunk = size_t{64} * 1024;
    for (size_t at = 0; at < data.size();) {
        const auto size = static_cast<uint32_t>(std::min(kChunk, data.size() - at));
        if (Kntr4_InputData(port, data.data() + at, size) != 0) {
            at += size;
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
}

// Waits until the pictures stop coming (a live stream keeps the last few in the decoder).
void WaitQuiet(const std::vector<Counter>& counters)
{
    int last = -1;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        int total = 0;
        for (const Counter& counter : counters) {
            total += counter.pictures;
        }
        if (total == last) {
            return;
        }
        last = total;
    }
}

// `ports` stream ports decoding `clip` at once; CPU seconds per picture, or -1 when none came.
double LayerCpuPerPicture(const std::string& clip, int ports)
{
    std::ifstream in(clip, std::ios::binary);
    const std::vector<uint8_t> data(std::istreambuf_iterator<char>(in), {});
    const MediaHeader header(MAGIC_MEDIA_HEADER, MEDIA_HEADER_VERSION, 0, SYSTEM_MPEG2_PS,
                             VIDEO_H264, AUDIO_NONE, 0, 0, 0, 0);
    uint8_t headerBytes[MEDIA_HEADER_SIZE];
    media::WriteMediaHeader(header, headerBytes);
    std::vector<Counter> counters(static_cast<size_t>(ports));
    std::vector<int32_t> numbers(static_cast<size_t>(ports), -1);
    const double before = CpuSeconds(RUSAGE_SELF);
    std::vector<std::thread> feeders;
    for (int i = 0; i < ports; ++i) {
        int32_t& port = numbers[static_cast<size_t>(i)];
        Kntr4_GetPort(&port);
        Kntr4_SetStreamOpenMode(port, KNTR4_STREAM_REALTIME);
        Kntr4_SetDecCallBackExMend(port, &OnDecode, nullptr, 0, &counters[static_cast<size_t>(i)]);
        Kntr4_OpenStream(port, headerBytes, MEDIA_HEADER_SIZE, 18432000);
        Kntr4_Play(port, nullptr);
        feeders.emplace_back([port, &data] { Feed(port, data); });
    }
    for (std::thread& feeder : feeders) {
        feeder.join();
    }
    WaitQuiet(counters);
    const double cpu = CpuSeconds(RUSAGE_SELF) - before;
    int pictures = 0;
    for (int i = 0; i < ports; ++i) {
        pictures += counters[static_cast<size_t>(i)].pictures;
        Kntr4_CloseStream(numbers[static_cast<size_t>(i)]);
        Kntr4_FreePort(numbers[static_cast<size_t>(i)]);
    }
    return pictures > 0 ? cpu / pictures : -1;
}

// CPU seconds per picture of a peer run, carrying a failed run (-1) through.
double PerPicture(double cpuSeconds, int pictures)
{
    return cpuSeconds < 0 || pictures <= 0 ? -1 : cpuSeconds / pictures;
}

int CountPictures(const std::string& clip)
{
    Counter counter;
    int32_t port = -1;
    Kntr4_GetPort(&port);
    Kntr4_SetDecCallBackExMend(port, &OnDecode, nullptr, 0, &counter);
    Kntr4_OpenFile(port, clip.c_str());
    const int total = static_cast<int>(Kntr4_GetFileTotalFrames(port));
    Kntr4_FreePort(port);
    return total;
}

double FirstFrameMs(const std::string& clip)
{
    Counter counter;
    int32_t port = -1;
    Kntr4_GetPort(&port);
    Kntr4_SetDecCallBackExMend(port, &OnDecode, nullptr, 0, &counter);
    const auto start = Clock::now();
    Kntr4_OpenFile(port, clip.c_str());
    Kntr4_Play(port, nullptr);
    while (counter.pictures == 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    const double ms = (counter.firstNs - start.time_since_epoch().count()) / 1e6;
    Kntr4_FreePort(port);
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    bool grid = false;
    int seconds = 60;
    int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--grid") == 0) {
            grid = true;
        } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            threads = std::max(1, std::atoi(argv[++i]));
        }
    }
    // The layer decodes with as many threads as it has cores, at most 8; ffmpeg gets the same.
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("kinetra_bench_" + std::to_string(getpid())))
            .string();
    std::filesystem::create_directories(dir);
    const std::string clip = dir + "/clip1080.ps";
    if (!MakeClip(clip, "1920x1080", seconds)) {
        std::fprintf(stderr, "kinetra_bench: cannot make the clip with ffmpeg\n");
        return 1;
    }
    const int pictures = CountPictures(clip);
    std::printf("clip_pictures=%d decoder_threads=%d\n", pictures, threads);
    bench::PeerComparison decode(
        {"ours_cpu_s_per_picture", "ffmpeg_cpu_s_per_picture", "decode_ratio_vs_ffmpeg"});
    bool done = decode.Run([&] { return LayerCpuPerPicture(clip, 1); },
                           [&] { return PerPicture(FfmpegCpu(clip, threads, 1), pictures); });
    std::printf("first_frame_ms=%.1f\n", FirstFrameMs(clip));
    if (grid) {
        const std::string clip720 = dir + "/clip720.ps";
        if (!MakeClip(clip720, "1280x720", seconds)) {
            std::fprintf(stderr, "kinetra_bench: cannot make the 720p clip\n");
            return 1;
        }
        const int pictures720 = 16 * CountPictures(clip720);
        bench::PeerComparison grid16({"ours_grid16_cpu_s_per_picture",
                                      "ffmpeg_grid16_cpu_s_per_picture", "grid16_ratio_vs_ffmpeg"});
        done =
            grid16.Run([&] { return LayerCpuPerPicture(clip720, 16); },
                       [&] { return PerPicture(FfmpegCpu(clip720, threads, 16), pictures720); }) &&
            done;
    }
    std::filesystem::remove_all(dir);
    return done ? 0 : 1;
}
