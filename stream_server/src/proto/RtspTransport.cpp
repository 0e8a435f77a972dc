/*
 * Splits a Transport header at commas into the offered transports, and each of those at semicolons
 * into a profile and its parameters. The first offer with a known profile decides the result, even
 * when its pair is bad; later ones are not tried.
 */
#include "proto/RtspTransport.h"

#include <cstdlib>
#include <sstream>

namespace pelliton {

namespace {
constexpr long kMaxPort = 65535;
// A "$" frame names its channel in one byte (RFC 2326 10.12).
constexpr long kMaxChannel = 255;

// "a-b" or "a" (then b = a + 1), each within 0..limit; false for anything else.
bool ReadPair(const std::string& value, long limit, int& first, int& second)
{
    const char* text = value.c_str();
    char* end = nullptr;
    // A number too large for long comes back as the largest long and so fails the limit.
    const long a = std::strtol(text, &end, 10);
    if (end == text || a < 0 || a > limit)
        return false;
    // A lone 5000 gives 5000 and 5001; a lone 65535 fails, as its partner would pass the limit.
    long b = a + 1;
    if (*end == '-') {
        text = end + 1;
        b = std::strtol(text, &end, 10);
        if (end == text)
            return false;
    }
    if (b < 0 || b > limit)
        return false;
    // Written only once both numbers hold, so a refused pair leaves the caller's values alone.
    first = static_cast<int>(a);
    second = static_cast<int>(b);
    return true;
}
}  // namespace

RtspTransport ParseRtspTransport(const std::string& header)
{
    std::stringstream transports(header);
    std::string item;
    while (std::getline(transports, item, ',')) {
        RtspTransport transport;
        std::stringstream parts(item);
        std::string part;
        std::getline(parts, part, ';');
        const std::size_t begin = part.find_first_not_of(' ');
        const std::string profile = begin == std::string::npos ? "" : part.substr(begin);
        // Only the start is compared, so RTP/AVP/TCP matches too.
        if (profile.rfind("RTP/AVP", 0) == 0)
            transport.secure = false;
        else if (profile.rfind("RTP/SAVP", 0) == 0)
            transport.secure = true;
        else
            continue;
        transport.interleaved = profile.size() >= 4 && profile.substr(profile.size() - 4) == "/TCP";
        const std::string portKey = transport.interleaved ? "interleaved=" : "client_port=";
        const long limit = transport.interleaved ? kMaxChannel : kMaxPort;
        // A missing pair keeps the offer valid with both numbers at -1.
        transport.valid = true;
        while (std::getline(parts, part, ';')) {
            if (part.rfind(portKey, 0) == 0)
                transport.valid &= ReadPair(part.substr(portKey.size()), limit, transport.firstPort,
                                            transport.secondPort);
        }
        return transport;
    }
    return {};
}

}  // namespace pelliton
