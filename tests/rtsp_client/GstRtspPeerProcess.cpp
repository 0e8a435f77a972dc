/*
 * Spawns the peer with pipes on its standard input and output, reads the port it announces, and
 * from then on steers it by signals and by the input pipe. The constructor blocks until the
 * announcement, end of output or the deadline. The process id decides what later calls may do:
 * once it is -1, nothing is signalled or waited for.
 */
#include "GstRtspPeerProcess.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "TestEnv.h"

namespace testpeer {

GstRtspPeerProcess::GstRtspPeerProcess(const std::vector<std::string>& args)
{
    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0) {
        return;
    }
    const std::string program = testenv::BinDir() + "/gst_rtsp_peer";
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(all.size() + 1);
    for (auto& a : all) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    // GStreamer keeps its registry for the process's life; leak reports of the peer say nothing.
    // Nor do ThreadSanitizer's reports of its plug-ins, whose locking it cannot see: the peer is
    // not the code under test.
    std::vector<std::string> envStore;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0 &&
            std::strncmp(*e, "TSAN_OPTIONS=", 13) != 0) {
            envStore.emplace_back(*e);
        }
    }
    envStore.emplace_back("ASAN_OPTIONS=detect_leaks=0");
    envStore.emplace_back("TSAN_OPTIONS=report_bugs=0");
    std::vector<char*> envp;
    envp.reserve(envStore.size() + 1);
    // Pointers are taken only after the last insertion: a growing vector moves its strings, and
    // short ones keep their text inside the object.
    for (auto& e : envStore) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // Were the child to keep this write end, its own copy would hold its input open and it would
    // never see the end of it.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const int rc =
        posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    // With the parent's copy gone, read returns 0 if the peer exits early, which ends the wait
    // below before the deadline.
    close(out[1]);
    if (rc != 0) {
        m_pid = -1;
        close(in[1]);
        close(out[0]);
        return;
    }
    m_stdin = in[1];
    // "PORT <n>\n" within a few seconds (the first start may build GStreamer's registry).
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        // The line may arrive in pieces; the 100 ms limit lets the loop check the deadline while
        // the peer is silent.
        if (poll(&p, 1, 100) > 0) {
            char c[64];
            const ssize_t n = read(out[0], c, sizeof(c));
            if (n <= 0) {
                break;
            }
            line.append(c, static_cast<size_t>(n));
        }
    }
    close(out[0]);
    // "PORT 8554\n" gives 8554, as atoi stops at the newline; any other text leaves the port 0.
    if (line.compare(0, 5, "PORT ") == 0) {
        m_port = std::atoi(line.c_str() + 5);
    }
}

GstRtspPeerProcess::~GstRtspPeerProcess()
{
    if (m_stdin >= 0) {
        close(m_stdin);
    }
    if (m_pid <= 0) {
        return;
    }
    // A stopped server reads nothing: it would never see its input close.
    for (int i = 0; i < 50 && !m_hung; ++i) {
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
}

void GstRtspPeerProcess::Kill()
{
    if (m_pid <= 0) {
        return;
    }
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    // The id is reaped and may be reused, so the destructor must not signal it.
    m_pid = -1;
}

void GstRtspPeerProcess::Hang()
{
    if (m_pid > 0 && kill(m_pid, SIGSTOP) == 0) {
        m_hung = true;
    }
}

std::string GstRtspPeerProcess::Url(const std::string& credentials) const
{
    return "rtsp://" + (credentials.empty() ? std::string() : credentials + "@") +
           "127.0.0.1:" + std::to_string(m_port) + "/stream";
}

}  // namespace testpeer
