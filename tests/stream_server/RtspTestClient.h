// A minimal RTSP client over one loopback connection for the server's host tests: requests with
// their CSeq, replies with headers and body, and interleaved packets read from the same stream.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "LoopbackClient.h"

namespace pellitonhost {

struct RtspReply {
    int status = 0;
    std::map<std::string, std::string> headers;  // names as sent
    std::string body;
    std::string Header(const std::string& name) const
    {
        const auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
};

struct InterleavedPacket {
    int channel = -1;
    std::vector<uint8_t> data;
};

class RtspTestClient {
public:
    // receiveBuffer > 0: the socket's receive buffer, as a player that reads little ahead;
    // localAddress: the loopback address it comes from, the system's choice when none.
    explicit RtspTestClient(int port, int receiveBuffer = 0, const char* localAddress = nullptr)
        : m_connection(port, receiveBuffer, localAddress)
    {
    }

    // Sends the request with the next CSeq and the extra header lines (each ending "\r\n").
    RtspReply Request(const std::string& method, const std::string& url,
                      const std::string& headers = "");
    // Sends requests of the caller's making at once, for ReadReply to read their replies.
    void SendRaw(const std::string& bytes) { m_connection.Send(bytes); }
    RtspReply ReadReply();
    // The next "$" frame that is not a sender report; channel -1 when none came within the wait.
    InterleavedPacket ReadPacket(int timeoutMs = 2000);
    // The packets of channel 0 up to `last`, or until another channel's or none comes for 10 s;
    // `each` sees every packet as it comes, and may hold the reading up.
    std::vector<std::vector<uint8_t>> ReadMediaUntil(
        const std::vector<uint8_t>& last,
        const std::function<void(const std::vector<uint8_t>&)>& each = {});
    // The channels of the sender reports that ReadPacket passed over, how many packets had come
    // on the channel before each (a report goes on the channel after its track's), and the
    // source and RTP time each names.
    struct Report {
        int channel;
        int packetsBefore;
        uint32_t ssrc;
        uint32_t rtpTime;
    };
    const std::vector<Report>& reports() const { return m_reports; }
    int lastCSeq() const { return m_cseq; }
    // The client's socket.
    int fd() const { return m_connection.fd(); }
    // True when the server closed the connection within the wait (what it sent is discarded).
    bool ClosedByPeer(int timeoutMs) { return m_connection.ClosedByPeer(timeoutMs); }
    // The server reads the end of the connection; replies can still be read. Any thread.
    void EndSending() { m_connection.ShutdownSend(); }
    // The "$" frames that came while a reply was awaited (players drop them).
    int framesBeforeReplies() const { return m_framesBeforeReplies; }

private:
    std::string Take(std::size_t count, int timeoutMs);

    testnet::LoopbackClient m_connection;
    std::string m_pending;
    std::size_t m_taken = 0;  // the bytes at the front of m_pending already taken
    int m_cseq = 0;
    int m_framesBeforeReplies = 0;
    std::vector<Report> m_reports;
    std::map<int, int> m_packetsOnChannel;
};

// The SSRC and time of an RTP packet.
uint32_t RtpSsrc(const std::vector<uint8_t>& packet);
uint32_t RtpTimestamp(const std::vector<uint8_t>& packet);

}  // namespace pellitonhost
