// CPU cost of RTSP fan-out, ours against gst-rtsp-server, on 127.0.0.1: this program makes a
// 2 Mbit/s H.264 stream, packs it into RTP once (Morvex) and sends every packet in real time to
// both servers' UDP inputs, the same bytes to each. Both sides do the same work: receive each
// packet from a UDP socket and relay it whole to every client. rtsp_fanout_host receives them and
// feeds our module through its C interface; rtsp_fanout_gst serves one shared media whose udpsrc
// is its payloader, so nothing is re-packed on either side. rtsp_fanout_load then pulls the stream
// with many interleaved TCP clients from each server in turn, three runs each, while the server
// process's CPU time is counted from the moment every client receives media. Each run prints the
// bytes per client; the figure is the server's CPU seconds per gigabyte delivered, so a server
// that sends less in the window is not counted cheaper for it. Prints cpu_ratio_vs_gst= (the
// medians, ours over theirs).
// Usage: rtsp_fanout_bench [--clients N] [--seconds S]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FreePort.h"
#include "PeerComparison.h"
#include "ProcessCpu.h"
#include "RtpPackedStream.h"
#include "RtspRequests.h"

namespace {

// "L1 SPS L2 PPS" of the parameter packet as two hex texts.
bool ParameterSets(const std::vector<uint8_t>& params, std::string& sps, std::string& pps)
{
    auto hex = [](const uint8_t* data, uint32_t size) {
        std::string text;
        char digits[3];
        for (uint32_t i = 0; i < size; ++i) {
            snprintf(digits, sizeof digits, "%02x", data[i]);
            text += digits;
        }
        return text;
    };
    auto u32 = [&](std::size_t at) {
        return static_cast<uint32_t>(params[at] | params[at + 1] << 8 | params[at + 2] << 16 |
                                     params[at + 3] << 24);
    };
    if (params.size() < 12)
        return false;
    const uint32_t spsLength = u32(8);
    if (12 + spsLength + 4 > params.size())
        return false;
    const uint32_t ppsLength = u32(12 + spsLength);
    if (16 + spsLength + ppsLength > params.size())
        return false;
    sps = hex(params.data() + 12, spsLength);
    pps = hex(params.data() + 16 + spsLength, ppsLength);
    return true;
}

// Starts args[0] with its standard output dropped, or readable in `output` when given.
pid_t Spawn(const std::vector<std::string>& args, FILE** output = nullptr)
{
    int fds[2] = {-1, -1};
    if (output != nullptr && pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        if (output != nullptr)
            dup2(fds[1], 1);
        else
            freopen("/dev/null", "w", stdout);
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (output != nullptr) {
        close(fds[1]);
        *output = fdopen(fds[0], "r");
    }
    return pid;
}

// A UDP socket on a loopback port of the kernel's pick, handed to a server as its input: the
// server inherits it, so the port is never free for another process in between. Its port in
// `port`; -1 on failure.
int InputSocket(int* port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    const int buffer = 4 * 1024 * 1024;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

// Real-time sending of the packets to both inputs, the stream looped with growing sequence
// numbers and time stamps so the receivers see one endless stream.
void Send(const std::vector<bench::RtpPacket>& packets, const std::vector<int>& ports,
          const std::atomic<bool>& stop)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    std::vector<sockaddr_in> targets;
    for (int port : ports) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        targets.push_back(address);
    }
    const uint32_t loopMs = packets.back().timeMs + 40;
    uint16_t sequence = 0;
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t loop = 0; !stop; ++loop) {
        for (const bench::RtpPacket& packet : packets) {
            if (stop)
                break;
            std::this_thread::sleep_until(
                start +
                std::chrono::milliseconds(static_cast<uint64_t>(loop) * loopMs + packet.timeMs));
            std::vector<uint8_t> bytes = packet.bytes;
            bench::Restamp(bytes, sequence++, bench::RtpTimestamp(bytes) + loop * loopMs * 90);
            for (const sockaddr_in& target : targets)
                sendto(fd, bytes.data(), bytes.size(), 0,
                       reinterpret_cast<const sockaddr*>(&target), sizeof target);
        }
    }
    close(fd);
}

// Whether the server at `url` answers a DESCRIBE of the stream within `bound`: a server that
// starts late on a loaded machine would otherwise fail its first load run.
bool Describes(const std::string& url, int port, std::chrono::seconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    do {
        const int fd = bench::ConnectTcp("127.0.0.1", port);
        if (fd >= 0) {
            const std::string reply = bench::RtspExchange(
                fd, "DESCRIBE " + url + " RTSP/1.0\r\nCSeq: 1\r\nAccept: application/sdp\r\n\r\n");
            close(fd);
            if (reply.find(" 200 ") != std::string::npos)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

struct LoadResult {
    double cpuSeconds = 0;
    std::string summary;
};

// Runs the load against one server and counts that server's CPU while the clients play.
LoadResult Load(const std::string& bin, const std::string& url, pid_t server, int clients,
                int seconds)
{
    LoadResult result;
    const std::string command = bin + "/rtsp_fanout_load '" + url + "' " + std::to_string(clients) +
                                " " + std::to_string(seconds);
    FILE* pipe = popen(command.c_str(), "r");
    char line[256] = {};
    double before = 0;
    while (fgets(line, sizeof line, pipe) != nullptr) {
        if (strncmp(line, "ready", 5) == 0)
            before = bench::ProcessCpuSeconds(server);
        else
            result.summary = line;
    }
    result.cpuSeconds = bench::ProcessCpuSeconds(server) - before;
    pclose(pipe);
    while (!result.summary.empty() && result.summary.back() == '\n')
        result.summary.pop_back();
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    int clients = 200;
    int seconds = 20;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (strcmp(argv[i], "--clients") == 0)
            clients = std::atoi(argv[i + 1]);
        else if (strcmp(argv[i], "--seconds") == 0)
            seconds = std::atoi(argv[i + 1]);
    }
    std::string bin = argv[0];
    bin = bin.substr(0, bin.rfind('/'));
    char folder[] = "/tmp/rtsp_fanout_XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return 1;
    const std::string media = std::string(folder) + "/bench.ps";
    const std::string make =
        "ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=1280x720:rate=25:duration=20 "
        "-c:v libx264 -preset veryfast -pix_fmt yuv420p -b:v 2M -maxrate 2M -bufsize 2M -g 50 "
        "-bf 0 -f mpeg '" +
        media + "'";
    bench::RtpPackedStream packed;
    std::string sps;
    std::string pps;
    if (system(make.c_str()) != 0 || !packed.Pack(media) ||
        !ParameterSets(packed.params, sps, pps)) {
        fprintf(stderr, "rtsp_fanout_bench: cannot make the stream\n");
        return 1;
    }
    unlink(media.c_str());
    rmdir(folder);

    // Our module's interface reports no port, so ours is told one; gst-rtsp-server binds a port of
    // the kernel's pick and prints it. Each UDP input is a socket this program binds and its
    // server inherits.
    const int ourPort = testenv::FreeTcpPort();
    int ourInput = 0;
    int gstInput = 0;
    const int ourSocket = InputSocket(&ourInput);
    const int gstSocket = InputSocket(&gstInput);
    if (ourSocket < 0 || gstSocket < 0) {
        fprintf(stderr, "rtsp_fanout_bench: cannot bind the UDP inputs\n");
        return 1;
    }
    const pid_t ours = Spawn(
        {bin + "/rtsp_fanout_host", std::to_string(ourPort), std::to_string(ourSocket), sps, pps});
    FILE* gstOutput = nullptr;
    const pid_t gst = Spawn({bin + "/rtsp_fanout_gst", std::to_string(gstSocket)}, &gstOutput);
    close(ourSocket);
    close(gstSocket);
    int gstPort = 0;
    if (gstOutput == nullptr || fscanf(gstOutput, "PORT %d", &gstPort) != 1)
        fprintf(stderr, "rtsp_fanout_bench: gst-rtsp-server did not start\n");
    std::atomic<bool> stop{false};
    std::thread sender(Send, std::cref(packed.packets), std::vector<int>{ourInput, gstInput},
                       std::cref(stop));
    const auto url = [](int port) {
        return "rtsp://127.0.0.1:" + std::to_string(port) + "/live/bench";
    };
    for (const auto& [name, port] : {std::pair("ours", ourPort), std::pair("gst", gstPort)}) {
        if (!Describes(url(port), port, std::chrono::seconds(30)))
            fprintf(stderr, "rtsp_fanout_bench: %s does not describe the stream\n", name);
    }

    // One load run against one server: its CPU seconds per gigabyte delivered, or -1 when not every
    // client was served (fewer clients would cost less and tilt the ratio).
    auto measure = [&](const char* name, int port, pid_t server) {
        return [=, &bin] {
            const LoadResult load = Load(bin, url(port), server, clients, seconds);
            printf("%s: %s cpu_s=%.2f\n", name, load.summary.c_str(), load.cpuSeconds);
            int served = 0;
            long long bytes = 0;
            long long slowest = 0;
            if (sscanf(load.summary.c_str(),
                       "clients=%d bytes=%lld per_client=%*[0-9] slowest=%lld", &served, &bytes,
                       &slowest) != 3 ||
                served != clients || slowest <= 0) {
                fprintf(stderr, "rtsp_fanout_bench: %s served %d of %d clients\n", name, served,
                        clients);
                return -1.0;
            }
            return load.cpuSeconds / (static_cast<double>(bytes) / 1e9);
        };
    };
    bench::PeerComparison cpu({"ours_cpu_s_per_gb", "gst_cpu_s_per_gb", "cpu_ratio_vs_gst"});
    const bool done =
        cpu.Run(measure("ours", ourPort, ours), measure("gst-rtsp-server", gstPort, gst));
    stop = true;
    sender.join();
    kill(ours, SIGTERM);
    kill(gst, SIGTERM);
    waitpid(ours, nullptr, 0);
    waitpid(gst, nullptr, 0);
    if (gstOutput != nullptr)
        fclose(gstOutput);
    return done ? 0 : 1;
}
