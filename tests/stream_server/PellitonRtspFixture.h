// What the RTSP host tests share: a server on a free port for each test, publishes described as
// a host would describe them, pushing at a live pace, and the host's message callback recorded.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>

#include "PellitonHostKit.h"
#include "RtpTestStream.h"
#include "RtspTestClient.h"
#include "UdpPicturePlayer.h"

namespace pellitonhost {

// What the host's message callback heard.
struct Reports {
    std::atomic<int> plays{0};
    std::mutex lock;
    std::string texts;
};

int RecordMessage(int32_t slot, const char* text, void* user);

// A key block of the offered suite whose key and salt hold zero bytes.
SrtpKeyBlock KeyBlock(uint32_t ssrc, uint8_t seed);

// The video frames ffmpeg decodes from the URL over "udp" or "tcp", once the stream has ended;
// what it said on its error output goes to `errors` when given.
int FfmpegDecodedFrames(const std::string& transport, const std::string& url,
                        std::string* errors = nullptr);
// The time between frames for a player over "udp" or "tcp": UDP has no flow control, so a player
// on a loaded machine gets twice the real rate at most; TCP carries ten times the rate.
std::chrono::milliseconds PeerPace(const std::string& transport);

using testnet::BoundUdpSocket;

// The session id of a SETUP reply, without its parameters.
std::string SessionOf(const RtspReply& reply);

class PellitonRtsp : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A started publish of the stream: its video as H.264 or H.265 (payload type 96) with the key
    // block KeyBlock(0x5EC0A11, 7), its audio, when it has some, as A-law with KeyBlock(0xA0D10,
    // 9).
    int32_t Publish(const std::string& name, const RtpTestStream& stream, Reports* reports);
    // Pushes the packets from `first` on as a live source would, perFrame before each frame, and
    // when `ready` is given, only once ready(i) holds for the frame's first packet i (5 s at
    // most): a source paced by the players it waits for, so that a machine too loaded to send the
    // stream at its rate does not keep a player that reads waiting until the server drops its
    // pictures, which no player could help.
    static void Push(int32_t slot, const RtpTestStream& stream, std::chrono::milliseconds perFrame,
                     std::size_t first = 0,
                     const std::function<bool(std::size_t)>& ready = nullptr);
    std::string Url(const std::string& path) const;

    int m_port = 0;
    // The fixture's own, not a test's: the host's callback may run until TearDown stops the
    // server, also after a test ended early.
    Reports m_reports;
};

}  // namespace pellitonhost
