#include "proto/RtspTransport.h"

#include <cstdio>
#include <sstream>

namespace pelliton {

namespace {
void ReadPair(const std::string& value, int& first, int& second)
{
    if (sscanf(value.c_str(), "%d-%d", &first, &second) == 1)
        second = first + 1;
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
        if (profile.rfind("RTP/AVP", 0) == 0)
            transport.secure = false;
        else if (profile.rfind("RTP/SAVP", 0) == 0)
            transport.secure = true;
        else
            continue;
        transport.interleaved = profile.size() >= 4 && profile.substr(profile.size() - 4) == "/TCP";
        const std::string portKey = transport.interleaved ? "interleaved=" : "client_port=";
        while (std::getline(parts, part, ';')) {
            if (part.rfind(portKey, 0) == 0)
                ReadPair(part.substr(portKey.size()), transport.firstPort, transport.secondPort);
        }
        transport.valid = true;
        return transport;
    }
    return {};
}

}  // namespace pelliton
