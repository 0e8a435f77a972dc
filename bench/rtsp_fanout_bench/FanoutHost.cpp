// Our side of the fan-out benchmark: an outside host that creates an RTSP server through the
// module's exports, publishes /live/bench and feeds it every RTP packet that arrives on the UDP
// socket it inherits. Usage: rtsp_fanout_host <rtsp port> <udp socket fd> <sps hex> <pps hex>;
// runs until killed.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Pelliton.h"
#include "media/sdp/TextDecoders.h"

namespace {

std::vector<uint8_t> FromHex(const char* text)
{
    std::vector<uint8_t> bytes(media::DecodeHex(nullptr, text));
    media::DecodeHex(bytes.data(), text);
    return bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        fprintf(stderr, "usage: %s <rtsp port> <udp socket fd> <sps hex> <pps hex>\n", argv[0]);
        return 2;
    }
    const std::vector<uint8_t> sps = FromHex(argv[3]);
    const std::vector<uint8_t> pps = FromHex(argv[4]);
    const int socketFd = std::atoi(argv[2]);
    if (HLS_RVH_Create(PEL_SERVER_RTSP, std::atoi(argv[1])) != PEL_OK || HLS_RVH_Start(4) != PEL_OK)
        return 1;
    const uint8_t header[40] = {'Q', 'X', 'V', 'B', 1, 1, 0, 0, 4, 0, 0, 1};
    const PelPublishInfo info{0, 40, header, 11, "live/bench"};
    const int32_t slot = HLS_RVH_CreatePublish(&info);
    RtspMediaDesc desc{};
    desc.videoCodec = 0x100;
    desc.videoPayloadType = 96;
    desc.sps = sps.data();
    desc.spsLength = static_cast<int32_t>(sps.size());
    desc.pps = pps.data();
    desc.ppsLength = static_cast<int32_t>(pps.size());
    if (slot < 0 || HLS_RVH_SetPublishParam(slot, 2, &desc, sizeof desc) != PEL_OK ||
        HLS_RVH_StartPublish(slot) != PEL_OK)
        return 1;
    uint8_t packet[2048];
    for (;;) {
        const ssize_t size = recv(socketFd, packet, sizeof packet, 0);
        if (size > 0)
            HLS_RVH_InputData(slot, 0, packet, static_cast<int32_t>(size));
    }
}
