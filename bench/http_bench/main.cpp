// Requests per second of our HTTP server against nginx on 127.0.0.1: both answer a fixed 1 KiB
// body from memory (nginx through "return 200", opening no file) with the same header fields (ours
// is two bytes longer: the server's name), over kept-alive connections, with the same number of worker threads (nginx worker processes),
// loaded by the same wrk command; the two servers take turns, three runs each. Each side's answer
// is read once first and its header bytes printed, so a difference in what they send shows. Usage:
//   http_bench [--workers N] [--connections C] [--wrk-threads T] [--seconds S]
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "FreePort.h"
#include "PeerComparison.h"
#include "net/RVH_TcpServer.h"
#include "proto/RVH_HttpHandlerAdapterFactory.h"
#include "stream_server/RunCommand.h"
#include "util/RVH_Log.h"

namespace {

using namespace pelliton;

// Both servers send this string, and PrintAnswerShape takes its size as the expected body length.
// Plain letters need no escaping inside the quoted nginx directive.
const std::string kReply(1024, 'x');

class FixedReplyHandler : public RVH_HttpHandler {
public:
    int handle(RVH_HttpRequest&, RVH_HttpResponse& response) override
    {
        response.appendContent(kReply.data(), static_cast<int>(kReply.size()));
        response.addHeader("Content-Type", "application/octet-stream");
        return 0;
    }
    // Answers from memory: the loop answers it without a hand-off to a worker.
    bool runsOnLoop() const override { return true; }
};

class FixedReplyFactory : public RVH_HttpHandlerFactory {
public:
    RVH_HttpHandler* createHandler() override { return new FixedReplyHandler(); }
};

struct Options {
    int workers = 4;
    int connections = 64;
    int wrkThreads = 2;
    int seconds = 5;
};

// A log sink that drops its lines, so that writing them costs our side nothing during the load.
void Quiet(int, const char*) {}

// Tells whether something listens on the loopback port by connecting and closing at once, without
// sending a request. MeasureNginx polls it while nginx starts.
bool Accepts(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

// The header bytes of the answer to one kept-alive GET of /reply.bin, printed as
// "<side>_header_bytes=N" with the body's size; -1 when no whole answer came.
int PrintAnswerShape(const char* side, int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request =
            "GET /reply.bin HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Keep-Alive\r\n\r\n";
        // MSG_NOSIGNAL turns a connection closed by the server into an error return instead of a
        // SIGPIPE that would end the bench.
        send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        // A kept-alive connection stays open after the answer, so a short answer would leave recv
        // waiting; the timeout ends each wait after 5 seconds.
        timeval wait{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        char buffer[4096];
        while (answer.size() < kReply.size() + 512) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            answer.append(buffer, static_cast<size_t>(n));
            const size_t end = answer.find("\r\n\r\n");
            // The 4 covers the blank line that ends the header. With its start at offset 150, the
            // header is 154 bytes and the answer is whole at 154 + 1024 = 1178.
            if (end != std::string::npos && answer.size() >= end + 4 + kReply.size())
                break;
        }
    }
    close(fd);
    const size_t end = answer.find("\r\n\r\n");
    // The size must match exactly: surplus bytes make the answer unavailable just as missing ones
    // do.
    if (end == std::string::npos || answer.size() != end + 4 + kReply.size()) {
        std::printf("%s_header_bytes=unavailable\n", side);
        return -1;
    }
    std::printf("%s_header_bytes=%zu body_bytes=%zu\n", side, end + 4, kReply.size());
    return static_cast<int>(end + 4);
}

// wrk's requests per second for the URL, or -1 (its output goes to stderr for the record).
double RunWrk(const Options& options, const std::string& url)
{
    // The defaults give "wrk -t2 -c64 -d5s" and so on. The 2>&1 puts wrk's error text into the
    // captured output as well, where the checks below can see it.
    const std::string command = "wrk -t" + std::to_string(options.wrkThreads) + " -c" +
                                std::to_string(options.connections) + " -d" +
                                std::to_string(options.seconds) + "s -H 'Connection: Keep-Alive' " +
                                url + " 2>&1";
    const std::string output = testnet::RunCommand(command);
    std::fprintf(stderr, "%s\n", output.c_str());
    std::smatch rate;
    // A run with failed connections or error replies is thrown away whole, because its rate would
    // also count work that was not the fixed reply. Otherwise "Requests/sec:  51234.56" yields
    // 51234.56.
    if (output.find("Socket errors") != std::string::npos ||
        output.find("Non-2xx") != std::string::npos ||
        !std::regex_search(output, rate, std::regex("Requests/sec:\\s+([0-9.]+)")))
        return -1;
    return std::stod(rate[1]);
}

// Runs our server inside this process for one wrk run and shuts it down before returning, so it
// takes no CPU during nginx's turn. Returns -1 when the server does not start, its answer is not
// whole or wrk fails.
double MeasureOurs(const Options& options)
{
    RVH_SetLogSink(&Quiet);
    // Port 0 leaves the choice of port to the system, so the number is read from boundPort() after
    // start().
    RVH_TcpServer server(0, new RVH_HttpHandlerAdapterFactory(new FixedReplyFactory()));
    server.settings().workerThreads = options.workers;
    server.settings().timeout = 60;
    // Both limits stay above the load: 64 wrk connections give 80, which leaves 16 to spare.
    server.settings().maxConnections = options.connections + 16;
    server.settings().requestQueueLimit = options.connections + 16;
    if (server.start() != 0)
        return -1;
    const int port = server.boundPort();
    const double rate = PrintAnswerShape("ours", port) > 0
                            ? RunWrk(options, "http://127.0.0.1:" + std::to_string(port) + "/reply.bin")
                            : -1;
    server.shutdown();
    return rate;
}

// Creates a fresh directory holding nginx.conf and returns its path, or an empty string when the
// directory cannot be made. The caller removes it. The stream closes on return, so the file is
// complete before nginx reads it.
std::string WriteNginxTree(const Options& options, int port)
{
    // mkdtemp writes the final name into this array, so it must be writable, and the returned
    // pointer refers to it; root keeps a copy that outlives the function.
    char pattern[] = "/tmp/http_bench.XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (dir == nullptr)
        return "";
    const std::string root = dir;
    // mkdtemp gives access to the owner alone, but nginx started as root runs its workers as
    // another user, who must be able to enter the directory.
    chmod(dir, 0755);
    std::ofstream conf(root + "/nginx.conf");
    // "daemon off" keeps the nginx master as the forked child, so the signal and the wait in
    // MeasureNginx reach it. The huge keepalive_requests stops nginx from closing connections
    // after a set number of requests, which would add reconnects to its figure. The pid, log and
    // temporary paths all lie under root, so removing that directory clears them.
    conf << "worker_processes " << options.workers << ";\n"
         << "daemon off;\npid " << root << "/nginx.pid;\nerror_log " << root << "/error.log;\n"
         << "events { worker_connections 4096; }\n"
         << "http {\n  access_log off;\n  keepalive_requests 1000000000;\n"
         << "  client_body_temp_path " << root << "/body;\n  proxy_temp_path " << root
         << "/proxy;\n  fastcgi_temp_path " << root << "/fastcgi;\n  uwsgi_temp_path " << root
         << "/uwsgi;\n  scgi_temp_path " << root << "/scgi;\n"
         << "  default_type application/octet-stream;\n  server_tokens off;\n"
         << "  server {\n    listen 127.0.0.1:" << port << ";\n"
         << "    location = /reply.bin { return 200 \"" << kReply << "\"; }\n  }\n}\n";
    return root;
}

double MeasureNginx(const Options& options)
{
    const int port = testenv::FreeTcpPort();
    const std::string root = WriteNginxTree(options, port);
    if (root.empty())
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        execlp("nginx", "nginx", "-p", root.c_str(), "-c", (root + "/nginx.conf").c_str(),
               static_cast<char*>(nullptr));
        // Reached only when nginx cannot be executed. _exit skips the parent's exit handlers and
        // does not write its buffered output a second time.
        _exit(127);
    }
    double rate = -1;
    // Waits for nginx to listen, for about 2 seconds of sleep at most (200 times 10 ms). The loop
    // also ends when time runs out, hence the second Accepts check below.
    for (int i = 0; i < 200 && !Accepts(port); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (Accepts(port) && PrintAnswerShape("nginx", port) > 0)
        rate = RunWrk(options, "http://127.0.0.1:" + std::to_string(port) + "/reply.bin");
    // SIGQUIT asks nginx for a graceful stop. Waiting for the child before the removal keeps the
    // directory in place while nginx still uses it, and leaves no zombie for the next run.
    kill(child, SIGQUIT);
    waitpid(child, nullptr, 0);
    std::system(("rm -rf '" + root + "'").c_str());
    return rate;
}

Options Parse(int argc, char** argv)
{
    Options options;
    // Arguments are read as name and value pairs: "--workers 8 --seconds 10" sets two fields and
    // leaves the other defaults. An unknown name is skipped together with its value, and a last
    // name without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const int value = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--workers") == 0)
            options.workers = value;
        else if (std::strcmp(argv[i], "--connections") == 0)
            options.connections = value;
        else if (std::strcmp(argv[i], "--wrk-threads") == 0)
            options.wrkThreads = value;
        else if (std::strcmp(argv[i], "--seconds") == 0)
            options.seconds = value;
    }
    return options;
}

}  // namespace

int main(int argc, char** argv)
{
    const Options options = Parse(argc, argv);
    std::printf("workers=%d connections=%d seconds=%d\n", options.workers, options.connections,
                options.seconds);
    bench::PeerComparison rates({"ours_rps", "nginx_rps", "rps_ratio_vs_nginx"});
    // The callbacks follow the order of the labels, ours first. Each call sets up and tears down
    // its own server, so no state passes from one run to the next.
    const bool done =
        rates.Run([&] { return MeasureOurs(options); }, [&] { return MeasureNginx(options); });
    return done ? 0 : 1;
}
