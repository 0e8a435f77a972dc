// CPU time of a host pulling a 4 Mbit/s H.264 + PCMA stream over interleaved TCP through the
// plug-in, against ffmpeg copying the same stream to nowhere; both are child processes timed by
// their rusage, each pulling its own run of one generated file from the gst-rtsp-server peer,
// the host and ffmpeg taking turns three times each.
// Run it from a Release tree (sanitizers distort the figure):
//   gorvik_bench [--seconds 60]          prints cpu_ratio_vs_ffmpeg=<gorvik/ffmpeg, medians>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "GorvikHost.h"
#include "GstRtspPeerProcess.h"
#include "PeerComparison.h"

namespace {

std::string ProgramFolder()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    const std::string exe(path, n > 0 ? static_cast<size_t>(n) : 0);
    return exe.substr(0, exe.rfind('/'));
}

// The host side: pulls until the server ends the stream (or the limit), then closes.
int RunHost(const std::string& url, int seconds)
{
    testpeer::GorvikHost host;
    if (!host.Loaded()) {
        return 2;
    }
    auto stream = host.NewStream(url, TRANSMIT_TCP, 5000);
    stream->SetCountOnly(true);
    if (stream->Open() != 0) {
        return 3;
    }
    stream->WaitForMessage(std::chrono::seconds(seconds + 15));
    stream->Close();
    std::fprintf(stderr, "gorvik_bench: host received %zu packets\n", stream->MediaCount());
    return 0;
}

// An argument list from words separated by single spaces (no shell in between).
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    size_t pos = 0;
    while (pos <= text.size()) {
        const size_t end = std::min(text.find(' ', pos), text.size());
        words.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return words;
}

struct ChildRun {
    bool ok = false;         // ended by itself with status 0
    double cpuSeconds = -1;  // user + system
};

// Runs args as a child (interrupted after limitSeconds) and measures it.
ChildRun RunChild(std::vector<std::string> args, int limitSeconds)
{
    ChildRun run;
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0) {
        return run;
    }
    rusage usage{};
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGINT);  // ffmpeg finishes its output on SIGINT
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!run.ok) {
        std::fprintf(stderr, "gorvik_bench: %s ended with status %d\n", args[0].c_str(), status);
    }
    auto seconds = [](const timeval& tv) { return tv.tv_sec + tv.tv_usec / 1e6; };
    run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return run;
}

// The CPU seconds of a child run that ended well, or -1.
double CpuOfRun(const std::vector<std::string>& args, int limitSeconds)
{
    const ChildRun run = RunChild(args, limitSeconds);
    return run.ok ? run.cpuSeconds : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    int seconds = 60;
    std::string hostUrl;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0) {
            seconds = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--host") == 0) {
            hostUrl = argv[i + 1];
        }
    }
    // NOLINTNEXTLINE(concurrency-mt-unsafe): no other thread runs yet
    setenv("SUITE_BIN_DIR", ProgramFolder().c_str(), 0);
    if (!hostUrl.empty()) {
        return RunHost(hostUrl, seconds);
    }

    char dir[] = "/tmp/gorvikbenchXXXXXX";
    if (mkdtemp(dir) == nullptr) {
        return 1;
    }
    const std::string media = std::string(dir) + "/stream.mkv";
    std::vector<std::string> make = Words(
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=1280x720:rate=25 -f lavfi -i "
        "sine=frequency=440:sample_rate=8000 -c:v libx264 -preset ultrafast -b:v 4M -maxrate 4M "
        "-bufsize 4M -g 25 -c:a pcm_alaw -ac 1 -t");
    make.push_back(std::to_string(seconds));
    make.push_back(media);
    if (!RunChild(make, seconds * 10).ok) {
        std::fprintf(stderr, "gorvik_bench: cannot make %s\n", media.c_str());
        return 1;
    }
    int status = 1;
    {
        testpeer::GstRtspPeerProcess peer({"--file", media});
        if (peer.Port() == 0) {
            std::fprintf(stderr, "gorvik_bench: the peer did not start\n");
            return 1;
        }
        const std::string url = peer.Url();
        std::vector<std::string> copy =
            Words("ffmpeg -nostdin -loglevel error -rtsp_transport tcp -i");
        copy.push_back(url);
        for (const char* word : {"-c", "copy", "-f", "null", "-"}) {
            copy.emplace_back(word);
        }
        const std::vector<std::string> host = {argv[0], "--host", url, "--seconds",
                                               std::to_string(seconds)};
        bench::PeerComparison cpu(
            {"gorvik_cpu_seconds", "ffmpeg_cpu_seconds", "cpu_ratio_vs_ffmpeg"});
        status = cpu.Run([&] { return CpuOfRun(host, seconds + 30); },
                         [&] { return CpuOfRun(copy, seconds + 30); })
                     ? 0
                     : 1;
    }
    std::remove(media.c_str());
    rmdir(dir);
    return status;
}
