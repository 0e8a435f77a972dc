// Pulls an HTTP or HLS stream through libavformat: the open runs on the host's thread, then one
// reader thread delivers a media header naming a transport stream (kind 11) and the transport
// stream's bytes (kind 3), a new header before the stream that carries a kind of stream a later
// program map named (sound that starts after the pictures), and ends with message 1 (the stream
// ended) or 2 (the session was lost, or fell silent for the silence limit beyond what it had sent
// ahead of the clock); a playlist, whose segments arrive whole, is announced by message 3 before
// its header. The reader thread holds the source, so a host may close it from inside a callback.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "CallbackGate.h"
#include "StreamSource.h"
#include "http/AvInput.h"
#include "http/TsRemuxer.h"
#include "http/Watchdog.h"

struct AVPacket;

namespace ravlink {

class HttpStreamSource : public StreamSource,
                         public std::enable_shared_from_this<HttpStreamSource> {
public:
    HttpStreamSource(std::string url, std::shared_ptr<CallbackGate> gate);
    ~HttpStreamSource() override;

    int32_t Open(const SessionSettings& settings) override;
    void Close() override;

private:
    void Run();
    // Hands the remuxer's header to the host and starts its transport stream; false when that
    // cannot start.
    bool Announce();
    // The packet's decoding time (its presentation time when it has none) in seconds; 0 without.
    double StampSeconds(const AVPacket& packet) const;
    // `passing`: whether the latest packet read went on to the host.
    void ReportEnd(int readResult, bool passing);

    const std::string m_url;
    const std::shared_ptr<CallbackGate> m_gate;
    Watchdog m_watchdog;
    AvInput m_input;
    TsRemuxer m_remuxer;
    std::chrono::milliseconds m_silenceLimit{0};
    std::mutex m_mutex;  // guards the thread handle
    std::thread m_thread;
};

}  // namespace ravlink
