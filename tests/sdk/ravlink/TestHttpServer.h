// A tiny HTTP/1.1 server on 127.0.0.1 for the stream-client tests: serves files from memory, one
// thread per connection, "Connection: close" on every answer. Options make it misbehave the ways a
// real peer does: ask for a password, stop answering, cut a body short, send slowly.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testhttp {

class TestHttpServer {
public:
    struct Options {
        std::map<std::string, std::string> files;  // request path -> body
        std::string basicAuth;                     // "user:password" required when set
        int answeredRequests = -1;  // requests answered before the server falls silent; -1 all
        std::size_t cutBodyAt = 0;  // body bytes sent before the connection is dropped; 0 whole
        // At cutBodyAt the connection stays open and silent, as a camera that hangs, in place of
        // being dropped.
        bool holdAtCut = false;
        // Each 1316-byte piece of a body is due this long after the one before, on a clock
        // that starts with the body, as a camera sends by its own clock: a send that a loaded
        // machine delayed is made up at once, not added to the stream's length.
        std::chrono::microseconds chunkPause{0};
        // The answer declares no length: its body ends where the server closes the connection, as
        // a camera's live stream does.
        bool undeclaredLength = false;
    };

    explicit TestHttpServer(Options options);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    uint16_t Port() const { return m_port; }
    std::string Url(const std::string& path) const;
    // Request heads received so far, answered or not.
    int Requests() const { return m_requests; }
    // Closes the listening socket and every connection; the peer disappears.
    void Stop();
    // Serves `body` at `path` from the next request on, as a live playlist changes.
    void SetFile(const std::string& path, std::string body);

    // The files of a folder, keyed "/<name>".
    static std::map<std::string, std::string> ReadFolder(const std::string& folder);

private:
    void AcceptLoop();
    void Serve(int fd);
    bool SendAll(int fd, const char* data, std::size_t size);
    void HoldSilently();

    const Options m_options;
    std::mutex m_filesMutex;
    std::map<std::string, std::string> m_files;
    int m_listenFd = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::mutex m_mutex;
    std::vector<std::thread> m_connections;
    std::thread m_acceptor;
};

}  // namespace testhttp
