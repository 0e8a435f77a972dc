// RTP and RTCP datagrams from the network into the reception statistics, BYE detection and the
// receiver report. Input: a sequence of [kind byte][16-bit length][bytes] records.
#include <cstdint>

#include "rtspcore/RtcpReceiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rtspcore::RtcpReceiver receiver(0x12345678, 90000);
    int64_t now = 1700000000000000;
    size_t pos = 0;
    while (pos + 3 <= size) {
        const uint8_t kind = data[pos];
        size_t length = (static_cast<size_t>(data[pos + 1]) << 8) | data[pos + 2];
        pos += 3;
        if (length > size - pos) {
            length = size - pos;
        }
        now += 20000;
        if ((kind & 1) != 0) {
            receiver.OnRtcp(data + pos, length, now);
        } else {
            receiver.OnRtp(data + pos, length, now);
        }
        if ((kind & 2) != 0) {
            const auto report = receiver.BuildReport(now);
            if (report.size() % 4 != 0) {
                __builtin_trap();
            }
        }
        pos += length;
    }
    return 0;
}
