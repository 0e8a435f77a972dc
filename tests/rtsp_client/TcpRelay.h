// A TCP relay on 127.0.0.1 in front of a server, standing in for the NAT, firewall or link between
// a camera and its viewer: passes bytes both ways until Cut closes every connection it carries, and
// keeps listening, so the server behind it stays reachable. One thread of its own.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testpeer {

class TcpRelay {
public:
    explicit TcpRelay(int targetPort);
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    // 0 when the relay could not listen.
    int Port() const { return m_port; }
    // The server's URL path through the relay.
    std::string Url(const std::string& path = "/stream") const;
    // Closes both sides of every connection carried now; returns once they are closed.
    void Cut();
    // Connections carried now.
    int Carried() const { return m_carried.load(); }

private:
    void Run();
    void Accept(std::vector<std::pair<int, int>>& pairs);
    static bool Pass(int from, int to);
    static void CloseAll(std::vector<std::pair<int, int>>& pairs);

    int m_targetPort;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    int m_port = 0;
    std::atomic<int> m_cutsAsked{0};
    std::atomic<int> m_cutsDone{0};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_carried{0};
    std::thread m_thread;
};

}  // namespace testpeer
