// CPU time of a host pulling a 4 Mbit/s H.264 + PCMA stream over interleaved TCP through the
// plug-in, against ffmpeg copying the same stream to nowhere; both are child processes timed by
// their rusage, each pulling its own run of one generated file from the gst-rtsp-server peer.
// Run it from a Release tree (sanitizers distort the figure):
//   gorvik_bench [--seconds 60]          prints cpu_ratio_vs_ffmpeg=<gorvik/ffmpeg>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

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

// Runs argv as a child and returns its user + system CPU seconds, or a negative value.
double ChildCpuSeconds(std::vector<std::string> args, int limitSeconds)
{
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0) {
        return -1;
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
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "gorvik_bench: %s ended with status %d\n", args[0].c_str(), status);
    }
    auto seconds = [](const timeval& tv) { return tv.tv_sec + tv.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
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
    setenv("SUITE_BIN_DIR", ProgramFolder().c_str(), 0);
    if (!hostUrl.empty()) {
        return RunHost(hostUrl, seconds);
    }

    char dir[] = "/tmp/gorvikbenchXXXXXX";
    if (mkdtemp(dir) == nullptr) {
        return 1;
    }
    const std::string media = std::string(dir) + "/stream.mkv";
    const std::string make =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=1280x720:rate=25 -f lavfi -i "
        "sine=frequency=440:sample_rate=8000 -t " +
        std::to_string(seconds) +
        " -c:v libx264 -preset ultrafast -b:v 4M -maxrate 4M -bufsize 4M -g 25 -c:a pcm_alaw -ac "
        "1 " +
        media;
    if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "gorvik_bench: cannot make %s\n", media.c_str());
        return 1;
    }
    testpeer::GstRtspPeerProcess peer({"--file", media});
    if (peer.Port() == 0) {
        std::fprintf(stderr, "gorvik_bench: the peer did not start\n");
        return 1;
    }
    const std::string url = peer.Url();
    const double gorvik = ChildCpuSeconds(
        {argv[0], "--host", url, "--seconds", std::to_string(seconds)}, seconds + 30);
    const double ffmpeg =
        ChildCpuSeconds({"ffmpeg", "-nostdin", "-loglevel", "error", "-rtsp_transport", "tcp", "-i",
                         url, "-c", "copy", "-f", "null", "-"},
                        seconds + 30);
    std::remove(media.c_str());
    rmdir(dir);
    std::printf("gorvik_cpu_seconds=%.3f\nffmpeg_cpu_seconds=%.3f\n", gorvik, ffmpeg);
    if (gorvik < 0 || ffmpeg <= 0) {
        return 1;
    }
    std::printf("cpu_ratio_vs_ffmpeg=%.3f\n", gorvik / ffmpeg);
    return 0;
}
