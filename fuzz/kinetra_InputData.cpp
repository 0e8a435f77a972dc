// Stream input of the playback layer: a port opened as a program stream, a transport stream, RTP
// after a media header or RTP after a session description, then fed the fuzz data through
// Kntr4_InputData while its play thread demuxes and decodes, then closed.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "Kinetra.h"
#include "media/MediaHeader.h"
#include "media/MediaHeaderReader.h"

namespace {

const char kSdp[] =
    "v=0\r\ns=fuzz\r\nt=0 0\r\n"
    "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n"
    "m=audio 0 RTP/AVP 97\r\na=rtpmap:97 mpeg4-generic/8000/1\r\n"
    "a=fmtp:97 mode=AAC-hbr;config=1588;sizelength=13;indexlength=3;indexdeltalength=3\r\n";

bool Open(int32_t port, uint8_t kind)
{
    if (kind % 4 == 3) {
        const KNTR4_SESSION_INFO session{KNTR4_SESSION_SDP, sizeof kSdp - 1, kSdp};
        return Kntr4_OpenStreamAdvanced(port, KNTR4_SESSION_SDP, &session, 0) != 0;
    }
    const uint16_t systems[] = {SYSTEM_MPEG2_PS, SYSTEM_MPEG2_TS, SYSTEM_RTP};
    const MediaHeader header(MAGIC_MEDIA_HEADER, MEDIA_HEADER_VERSION, 0, systems[kind % 4],
                             kind & 0x10 ? VIDEO_H265 : VIDEO_H264,
                             kind & 0x20 ? AUDIO_AAC : AUDIO_G711_ALAW, 1, 16, 8000, 0);
    uint8_t bytes[MEDIA_HEADER_SIZE];
    media::WriteMediaHeader(header, bytes);
    return Kntr4_OpenStream(port, bytes, sizeof bytes, 0) != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int32_t port = [] {
        int32_t taken = -1;
        Kntr4_GetPort(&taken);
        Kntr4_SetStreamOpenMode(taken, KNTR4_STREAM_REALTIME);
        return taken;
    }();
    if (size < 2 || !Open(port, data[0])) {
        return 0;
    }
    Kntr4_Play(port, nullptr);
    const bool rtp = data[0] % 4 >= 2;
    // RTP comes as packets, each after a two-byte length; streams in chunks of a chosen size.
    const size_t chunk = 1 + data[1] * 16u;
    for (size_t at = 2; at < size;) {
        size_t length = chunk;
        if (rtp && at + 2 <= size) {
            length = static_cast<size_t>(data[at] << 8 | data[at + 1]);
            at += 2;
        }
        length = length < size - at ? length : size - at;
        if (length == 0) {
            break;
        }
        Kntr4_InputData(port, data + at, static_cast<uint32_t>(length));
        at += length;
    }
    // Give the play thread a moment with the data, then close under it.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    Kntr4_CloseStream(port);
    return 0;
}
