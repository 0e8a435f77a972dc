/*
 * Sets up and plays track 0 to a UDP port over RTSP, and feeds a stream to a publish slot in real
 * time.
 */
#include "PellitonUdpPlay.h"

#include <chrono>
#include <cstddef>
#include <thread>

#include "Pelliton.h"
#include "PellitonRtspFixture.h"

namespace pellitonhost {

int PlayOverUdp(RtspTestClient& client, const std::string& url, int port)
{
    const RtspReply setup =
        client.Request("SETUP", url + "trackID=0",
                       "Transport: RTP/AVP;unicast;client_port=" + std::to_string(port) + "-" +
                           std::to_string(port + 1) + "\r\n");
    if (setup.status != 200)
        return setup.status;
    // PLAY must name the session that the SETUP reply opened.
    return client.Request("PLAY", url, "Session: " + SessionOf(setup) + "\r\n").status;
}

bool PushAtCameraPace(int32_t slot, const RtpTestStream& stream)
{
    bool taken = true;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0, frame = 0; i < stream.packets.size(); ++i) {
        // Due times count from the start, so delays don't add up: frame 3 is due at 120 ms however
        // late frame 2 ended.
        if (stream.frameStart[i])
            std::this_thread::sleep_until(start + std::chrono::milliseconds(40) * frame++);
        // The push stands before the && so that one refused packet doesn't stop later ones from
        // being pushed.
        taken = HLS_RVH_InputData(slot, 0, stream.packets[i].data(),
                                  static_cast<int32_t>(stream.packets[i].size())) == PEL_OK &&
                taken;
    }
    return taken;
}

}  // namespace pellitonhost
