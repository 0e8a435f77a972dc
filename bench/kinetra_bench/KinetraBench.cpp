// kinetra_bench [--grid] [--seconds N] [--cores LIST]
// Makes two H.264 clips with the ffmpeg tool (1080p25, 60 s and twice that by default), feeds each
// to a port in stream mode through Kntr4_InputData as fast as the port takes it, with no display,
// and compares the CPU time per picture with the ffmpeg tool decoding the same clips. Each side is
// measured by difference: the CPU of the long clip less that of the short one, divided by the
// pictures the long one has more. What a side pays once per run (ffmpeg's process start-up and
// probe, our port's probe, either side's close and what its heap gives back then) is in both
// figures and falls out, so neither side's figure rests on an estimate of the other's fixed costs.
// The sides take turns in the order ours, ffmpeg, ffmpeg, ours, ours, ffmpeg, so that a change of
// the machine's load weighs on both alike. Two pairs, each doing the same work on both sides:
// - decode_ratio_vs_ffmpeg (the main figure): the port with no decode callback, its pictures
//   counted by the port's own played-picture number, against `ffmpeg -f null`. Both decode every
//   picture and hand it on by reference to nothing: neither copies a picture.
// - decode_callback_ratio_vs_ffmpeg_raw_i420: the port with a decode callback, which takes each
//   picture as one contiguous I420 block, against ffmpeg writing each picture as contiguous raw
//   I420 to /dev/null. Both decode and then pack each picture's planes into one buffer once.
// ffmpeg's decoders get the frame threads ours take (libavcodec's own count for a decoder alone, a
// share of the cores for many side by side). The callback run also checks that the played-picture
// number counts exactly the pictures handed out, so that the main figure divides by the right
// count. Prints first_frame_ms= (from Kntr4_OpenFile and Kntr4_Play on the clip to the first
// decode callback). With --grid: 16 720p25 clips on 16 ports at once, without callbacks, against
// 16 ffmpeg processes, by difference too, printing grid16_ratio_vs_ffmpeg=. --cores pins the run
// (and ffmpeg) to those cores ("2-3"). Goals: decode ratio <= 1.02, first frame <= 100 ms, grid
// ratio <= 1.10. Build in Release.
#include <fcntl.h>
#include <sched.h>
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
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "CorePinning.h"
#include "Kinetra.h"
#include "PeerComparison.h"
#include "SideRuns.h"
#include "fixtures/H264ClipArgs.h"
#include "media/MediaHeader.h"
#include "media/MediaHeaderReader.h"

namespace {

using Clock = std::chrono::steady_clock;

// The stream pool the player opens a stream with when the stream starts with a media header. It
// holds seconds of this clip, and the blocks the port has read make room for the next ones, as on
// a live stream. A pool as large as the clip would take all of it at once, each block in memory
// the system has to fault in afresh, which a live stream never does.
constexpr uint32_t kStreamPoolBytes = 6144000;

// User and system CPU seconds of a usage record.
double Seconds(const rusage& usage)
{
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return Seconds(usage);
}

// In a forked child: becomes the program, no shell, the arguments as given.
[[noreturn]] void Exec(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

// Waits for `child`; its CPU seconds, or -1 when it failed.
double WaitCpuSeconds(pid_t child)
{
    int status = 0;
    rusage usage{};
    if (child <= 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return -1;
    }
    return Seconds(usage);
}

// Runs a program, its output to /dev/null, and waits; its CPU seconds, or -1 when it failed.
double Run(const std::vector<std::string>& args)
{
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null < 0 || dup2(null, STDOUT_FILENO) < 0) {
            _exit(127);
        }
        Exec(args);
    }
    return WaitCpuSeconds(child);
}

// The pictures ffmpeg reported in its last progress line.
long long ReadPeerPictures(const std::string& progress)
{
    long long pictures = 0;
    std::ifstream in(progress);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("frame=", 0) == 0) {
            pictures = std::atoll(line.c_str() + 6);
        }
    }
    return pictures;
}

// What each side does with a decoded picture.
enum class HandOut {
    Nothing,     // ours: no decode callback; ffmpeg: -f null
    PackedI420,  // ours: a decode callback; ffmpeg: contiguous raw I420 to /dev/null
};

// What one run of a side spent: CPU seconds in all and the pictures decoded; a negative CPU time
// when the run failed.
struct Spent {
    double cpu = -1;
    long long pictures = 0;
};

// The CPU seconds per picture that the run of the long clip spent beyond that of the short one;
// -1 when either failed or the long one decoded no more pictures.
double PerExtraPicture(const Spent& longer, const Spent& shorter)
{
    if (longer.cpu < 0 || shorter.cpu < 0 || longer.pictures <= shorter.pictures) {
        return -1;
    }
    return (longer.cpu - shorter.cpu) / static_cast<double>(longer.pictures - shorter.pictures);
}

// `threads.size()` ffmpeg decoders of `clip` at once, decoder i with threads[i] threads (0: its
// own choice); their processes' CPU seconds and pictures.
Spent FfmpegSpent(const std::string& clip, const std::string& dir, const std::vector<int>& threads,
                  HandOut handOut = HandOut::Nothing)
{
    const std::vector<std::string> output =
        handOut == HandOut::Nothing
            ? std::vector<std::string>{"-f", "null", "-"}
            : std::vector<std::string>{"-pix_fmt", "yuv420p", "-f", "rawvideo", "-y", "/dev/null"};
    std::vector<pid_t> children;
    for (size_t i = 0; i < threads.size(); ++i) {
        const std::string log = dir + "/ffmpeg" + std::to_string(i) + ".log";
        const std::string progress = dir + "/ffmpeg" + std::to_string(i) + ".progress";
        std::vector<std::string> args = {
            "ffmpeg", "-hide_banner", "-nostdin", "-nostats", "-loglevel",
            "error",  "-progress",    progress,   "-threads", std::to_string(threads[i]),
            "-i",     clip,           "-an"};
        args.insert(args.end(), output.begin(), output.end());
        const pid_t child = fork();
        if (child == 0) {
            const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) {
                _exit(127);
            }
            Exec(args);
        }
        children.push_back(child);
    }
    bool ok = true;
    double cpu = 0;
    long long pictures = 0;
    for (size_t i = 0; i < children.size(); ++i) {
        const double childCpu = WaitCpuSeconds(children[i]);
        const long long childPictures =
            ReadPeerPictures(dir + "/ffmpeg" + std::to_string(i) + ".progress");
        ok = ok && childCpu >= 0 && childPictures > 0;
        cpu += childCpu;
        pictures += childPictures;
    }
    std::fprintf(stderr, "ffmpeg decoded %lld pictures\n", pictures);
    return ok ? Spent{cpu, pictures} : Spent{};
}

bool MakeClip(const std::string& path, const char* size, int seconds)
{
    return 0 <= Run(fixtures::H264ClipArgs({fixtures::PatternSource(size, seconds), "mpeg"}, path));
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

// Streams `data` into `port` until every block is taken. A full port holds seconds of pictures,
// so retrying every few milliseconds never lets it run dry; retrying every few hundred
// microseconds would wake the feeder thousands of times a second, which counts on our side and
// is no work of the layer's.
void Feed(int32_t port, const std::vector<uint8_t>& data)
{
    constexpr size_t kChunk = size_t{64} * 1024;
    for (size_t at = 0; at < data.size();) {
        const auto size = static_cast<uint32_t>(std::min(kChunk, data.size() - at));
        if (Kntr4_InputData(port, data.data() + at, size) != 0) {
            at += size;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // The stream is complete: the decoder gives up the pictures it still holds, as ffmpeg's does
    // at the end of its file, so that both sides divide by the same pictures.
    Kntr4_InputData(port, nullptr, 0);
}

// The pictures `port` has played: its played-picture number counts them from 0, one a picture, on
// a stream played without a display; 0 before the first.
long long Played(int32_t port)
{
    int32_t width = 0;
    int32_t height = 0;
    if (Kntr4_GetPictureSize(port, &width, &height) == 0) {
        return 0;
    }
    return static_cast<long long>(Kntr4_GetCurrentFrameNum(port)) + 1;
}

long long PlayedOnAll(const std::vector<int32_t>& ports)
{
    long long total = 0;
    for (int32_t port : ports) {
        total += Played(port);
    }
    return total;
}

// Waits until the pictures stop coming. Before the first picture a slow start (the probe, the
// decoder's opening on a busy machine) is no end: the wait for it is bounded only by a minute,
// after which a port that never played fails the run instead of counting as done.
void WaitQuiet(const std::vector<int32_t>& ports)
{
    constexpr auto kStartLimit = std::chrono::seconds(60);
    const auto start = Clock::now();
    long long last = -1;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const long long total = PlayedOnAll(ports);
        if (total == last && (total > 0 || Clock::now() - start > kStartLimit)) {
            return;
        }
        last = total;
    }
}

// `ports` stream ports decoding `clip` at once, handing each picture out as `handOut` says; what
// they spent, failed when fewer than `expected` pictures came (a port that falls behind skips
// pictures, and a figure over fewer, cheaper pictures than ffmpeg decoded would flatter us) or when
// the played-picture number miscounts the pictures the callback was handed.
Spent LayerSpent(const std::string& clip, int ports, long long expected, HandOut handOut)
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
        if (handOut == HandOut::PackedI420) {
            Kntr4_SetDecCallBackExMend(port, &OnDecode, nullptr, 0,
                                       &counters[static_cast<size_t>(i)]);
        }
        Kntr4_OpenStream(port, headerBytes, MEDIA_HEADER_SIZE, kStreamPoolBytes);
        Kntr4_Play(port, nullptr);
        feeders.emplace_back([port, &data] { Feed(port, data); });
    }
    for (std::thread& feeder : feeders) {
        feeder.join();
    }
    WaitQuiet(numbers);
    const long long pictures = PlayedOnAll(numbers);
    long long handedOut = 0;
    for (int i = 0; i < ports; ++i) {
        handedOut += counters[static_cast<size_t>(i)].pictures;
        Kntr4_CloseStream(numbers[static_cast<size_t>(i)]);
        Kntr4_FreePort(numbers[static_cast<size_t>(i)]);
    }
    // The close counts, as ffmpeg's ending counts in its process's figure.
    const double cpu = CpuSeconds(RUSAGE_SELF) - before;
    std::fprintf(stderr, "the layer played %lld of %lld pictures", pictures, expected);
    if (handOut == HandOut::PackedI420) {
        std::fprintf(stderr, ", the decode callback took %lld", handedOut);
    }
    std::fputc('\n', stderr);
    const bool counted = handOut == HandOut::Nothing || handedOut == pictures;
    return counted && pictures > 0 && pictures >= expected ? Spent{cpu, pictures} : Spent{};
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

// The frame threads the layer gives each of `ports` decoders open at once on `cores`, as
// ffmpeg's -threads takes them: alone libavcodec's own choice (0), side by side each its share of
// the cores (the first ones opened take theirs at their next key picture, a second into the clips).
std::vector<int> LayerThreads(int ports, int cores)
{
    return std::vector<int>(static_cast<size_t>(ports),
                            ports == 1 ? 0 : std::max(1, cores / ports));
}

// The pictures ffmpeg decodes from `clip`; 0 when it failed.
long long CountedPictures(const std::string& clip, const std::string& dir)
{
    return FfmpegSpent(clip, dir, std::vector<int>(1, 0)).pictures;
}

// The pictures `ports` copies of `clip` hold, counted once per clip by ffmpeg.
long long Expected(const std::string& clip, int ports)
{
    static std::map<std::string, long long> counted;
    auto found = counted.find(clip);
    if (found == counted.end()) {
        const std::string dir = std::filesystem::path(clip).parent_path().string();
        found = counted.emplace(clip, CountedPictures(clip, dir)).first;
    }
    return ports * found->second;
}

// One picture size as a short clip and one twice as long.
struct ClipPair {
    std::string shorter;
    std::string longer;
};

bool MakeClips(ClipPair& clips, const std::string& dir, const char* size, int seconds)
{
    clips.shorter = dir + "/clip_" + size + "_short.ps";
    clips.longer = dir + "/clip_" + size + "_long.ps";
    return MakeClip(clips.shorter, size, seconds) && MakeClip(clips.longer, size, 2 * seconds);
}

// Our CPU seconds per picture by difference, `ports` ports decoding each clip at once.
double LayerFigure(const ClipPair& clips, int ports, HandOut handOut)
{
    const Spent longer = LayerSpent(clips.longer, ports, Expected(clips.longer, ports), handOut);
    return PerExtraPicture(
        longer, LayerSpent(clips.shorter, ports, Expected(clips.shorter, ports), handOut));
}

// ffmpeg's CPU seconds per picture by difference, one process for each of `threads`.
double FfmpegFigure(const ClipPair& clips, const std::string& dir, const std::vector<int>& threads,
                    HandOut handOut = HandOut::Nothing)
{
    const Spent longer = FfmpegSpent(clips.longer, dir, threads, handOut);
    return PerExtraPicture(longer, FfmpegSpent(clips.shorter, dir, threads, handOut));
}

}  // namespace

int main(int argc, char** argv)
{
    bool grid = false;
    int seconds = 60;
    std::string coreList;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--grid") == 0) {
            grid = true;
        } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--cores") == 0 && i + 1 < argc) {
            coreList = argv[++i];
        }
    }
    if (!coreList.empty() && !bench::PinToCores(bench::ParseCores(coreList))) {
        std::fprintf(stderr, "kinetra_bench: cannot pin to cores %s\n", coreList.c_str());
        return 1;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof(set), &set);
    const int cores = std::max(1, CPU_COUNT(&set));
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("kinetra_bench_" + std::to_string(getpid())))
            .string();
    std::filesystem::create_directories(dir);
    ClipPair clips;
    if (!MakeClips(clips, dir, "1920x1080", seconds)) {
        std::fprintf(stderr, "kinetra_bench: cannot make the clips with ffmpeg\n");
        return 1;
    }
    std::printf("cores=%d%s%s\n", cores, coreList.empty() ? "" : " pinned=", coreList.c_str());
    constexpr auto kAlternating = bench::PeerComparison::Order::Alternating;
    constexpr int kRounds = bench::PeerComparison::kRounds;
    bench::PeerComparison decode(
        {"ours_cpu_s_per_picture", "ffmpeg_cpu_s_per_picture", "decode_ratio_vs_ffmpeg"});
    bool done = decode.Run([&] { return LayerFigure(clips, 1, HandOut::Nothing); },
                           [&] { return FfmpegFigure(clips, dir, LayerThreads(1, cores)); },
                           kRounds, kAlternating);
    bench::PeerComparison callback({"ours_callback_cpu_s_per_picture",
                                    "ffmpeg_raw_i420_cpu_s_per_picture",
                                    "decode_callback_ratio_vs_ffmpeg_raw_i420"});
    done =
        callback.Run(
            [&] { return LayerFigure(clips, 1, HandOut::PackedI420); },
            [&] { return FfmpegFigure(clips, dir, LayerThreads(1, cores), HandOut::PackedI420); },
            kRounds, kAlternating) &&
        done;
    std::printf("first_frame_ms=%.1f\n", FirstFrameMs(clips.shorter));
    if (grid) {
        ClipPair clips720;
        if (!MakeClips(clips720, dir, "1280x720", seconds)) {
            std::fprintf(stderr, "kinetra_bench: cannot make the 720p clips\n");
            return 1;
        }
        bench::PeerComparison grid16({"ours_grid16_cpu_s_per_picture",
                                      "ffmpeg_grid16_cpu_s_per_picture", "grid16_ratio_vs_ffmpeg"});
        done = grid16.Run([&] { return LayerFigure(clips720, 16, HandOut::Nothing); },
                          [&] { return FfmpegFigure(clips720, dir, LayerThreads(16, cores)); },
                          kRounds, kAlternating) &&
               done;
    }
    std::filesystem::remove_all(dir);
    return done ? 0 : 1;
}
