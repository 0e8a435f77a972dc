/*
 * Drops complete "$" packets ahead of a request, then leaves the rest to the HTTP decoder.
 * m_started stays set from the request's first byte, so a later "$" is read as part of the
 * message.
 */
#include "codec/RVH_RtspRequestDecoder.h"

#include <strings.h>

namespace pelliton {

int RVH_RtspRequestDecoder::decode(RVH_Buffer& input)
{
    while (!m_started && input.length() > 0) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(input.data());
        if (bytes[0] != '$') {
            m_started = true;
            break;
        }
        if (input.length() < 4)
            return 1;
        // Bytes 2 and 3 hold the payload length, high byte first: 0x01 0x2C is 300, making a frame
        // of 304 bytes.
        const int frame = 4 + (bytes[2] << 8 | bytes[3]);
        if (input.length() < frame)
            return 1;
        input.erase(frame);
    }
    return m_started ? m_http.decode(input) : 1;
}

RVH_HttpRequest* RVH_RtspRequestDecoder::request() const
{
    RVH_HttpRequest* request = m_http.request();
    if (request == nullptr || strncasecmp(request->method().c_str(), "RTSP", 4) == 0)
        return nullptr;
    return request;
}

}  // namespace pelliton
