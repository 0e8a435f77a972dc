// CPU cost of RTMP fan-out, ours against nginx's RTMP module, on 127.0.0.1: a 720p H.264 stream
// (2 Mbit/s, made by ffmpeg) is published on our server by rtmp_fanout_host through the C
// interface, and on nginx by ffmpeg; rtmp_fanout_load then plays it with many players from each
// server in turn while the server process's CPU time is counted over the same window. The two
// sides alternate, three runs each; a run in which not every player received media fails (fewer
// players would cost less). Prints the medians, spreads, load and rtmp_cpu_ratio_vs_nginx= (ours
// over theirs); exits non-zero when a run failed.
// Usage: rtmp_fanout_bench [--players N] [--seconds S]
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "FreePort.h"
#include "PeerComparison.h"
#include "ProcessCpu.h"

namespace {

constexpr int kWarmSeconds = 4;

std::string g_binDir;
std::string g_workDir;

pid_t Spawn(const std::vector<std::string>& args, int* output = nullptr)
{
    int fds[2] = {-1, -1};
    if (output != nullptr && pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(output != nullptr ? fds[1] : null, 1);
        dup2(null, 2);
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (output != nullptr) {
        close(fds[1]);
        *output = fds[0];
    }
    return pid;
}

std::string ReadLine(int fd)
{
    std::string line;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

void Stop(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

int Run(const std::string& command)
{
    return std::system(command.c_str());
}

// The server's CPU seconds while `players` play for `seconds` after the warm-up, or -1 when not
// every player received media.
double Measure(pid_t server, int port, const char* app, int players, int seconds)
{
    int output = -1;
    const pid_t load = Spawn({g_binDir + "/rtmp_fanout_load", std::to_string(port), app, "bench",
                              std::to_string(players), std::to_string(kWarmSeconds + seconds)},
                             &output);
    std::this_thread::sleep_for(std::chrono::seconds(kWarmSeconds));
    const double before = bench::ProcessCpuSeconds(server);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double after = bench::ProcessCpuSeconds(server);
    const std::string result = ReadLine(output);
    close(output);
    waitpid(load, nullptr, 0);
    std::printf("  %s: %.2f s CPU, %s\n", app, after - before, result.c_str());
    int fed = 0;
    unsigned long long bytes = 0;
    if (std::sscanf(result.c_str(), "fed=%d bytes=%llu", &fed, &bytes) != 2 || fed != players ||
        bytes == 0) {
        std::fprintf(stderr, "rtmp_fanout_bench: %s fed %d of %d players\n", app, fed, players);
        return -1;
    }
    return after - before;
}

double Ours(int players, int seconds)
{
    const int port = testenv::FreeTcpPort();
    int output = -1;
    const pid_t host = Spawn(
        {g_binDir + "/rtmp_fanout_host", g_workDir + "/stream.ps", std::to_string(port), "bench"},
        &output);
    std::string line = ReadLine(output);
    while (!line.empty() && line != "ready")
        line = ReadLine(output);
    const bool ready = line == "ready";
    close(output);
    const double cpu = ready ? Measure(host, port, "ours", players, seconds) : -1;
    Stop(host);
    return cpu;
}

double Nginx(int players, int seconds)
{
    const int port = testenv::FreeTcpPort();
    const std::string conf = g_workDir + "/nginx.conf";
    std::ofstream(conf) << "load_module /usr/lib/nginx/modules/ngx_rtmp_module.so;\n"
                           "daemon off;\nmaster_process off;\nworker_processes 1;\n"
                           "error_log "
                        << g_workDir << "/error.log;\npid " << g_workDir
                        << "/nginx.pid;\nevents { worker_connections 4096; }\n"
                           "rtmp { server { listen 127.0.0.1:"
                        << port << "; chunk_size 4096;\n application nginx { live on; } } }\n";
    const pid_t nginx = Spawn({"nginx", "-p", g_workDir, "-c", conf});
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const pid_t feeder = Spawn({"ffmpeg", "-nostdin", "-re", "-stream_loop", "-1", "-i",
                                g_workDir + "/stream.flv", "-c", "copy", "-f", "flv",
                                "rtmp://127.0.0.1:" + std::to_string(port) + "/nginx/bench"});
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double cpu = Measure(nginx, port, "nginx", players, seconds);
    Stop(feeder);
    Stop(nginx);
    return cpu;
}

}  // namespace

int main(int argc, char** argv)
{
    int players = 200;
    int seconds = 15;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--players") == 0)
            players = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::atoi(argv[i + 1]);
    }
    const std::string self = argv[0];
    g_binDir = self.substr(0, self.rfind('/') == std::string::npos ? 0 : self.rfind('/'));
    if (g_binDir.empty())
        g_binDir = ".";
    char work[] = "/tmp/rtmp_fanout_XXXXXX";
    if (mkdtemp(work) == nullptr)
        return 1;
    g_workDir = work;
    signal(SIGPIPE, SIG_IGN);
    // One stream for both: 720p at 25 pictures a second, 2 Mbit/s, a key picture a second.
    if (Run("ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=1280x720:rate=25:duration=20 "
            "-c:v libx264 -preset veryfast -b:v 2M -maxrate 2M -bufsize 2M -g 25 -bf 0 "
            "-pix_fmt yuv420p -f mpeg " +
            g_workDir + "/stream.ps") != 0 ||
        Run("ffmpeg -v error -nostdin -y -i " + g_workDir + "/stream.ps -c copy -f flv " +
            g_workDir + "/stream.flv") != 0) {
        std::fprintf(stderr, "rtmp_fanout_bench: cannot make the stream\n");
        return 1;
    }
    std::printf("%d players, %d s\n", players, seconds);
    bench::PeerComparison cpu({"ours_cpu_seconds", "nginx_cpu_seconds", "rtmp_cpu_ratio_vs_nginx"});
    const bool done = cpu.Run([&] { return Ours(players, seconds); },
                              [&] { return Nginx(players, seconds); });
    Run("rm -rf " + g_workDir);
    return done ? 0 : 1;
}
