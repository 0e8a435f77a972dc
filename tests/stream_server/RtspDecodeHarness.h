// Feeds bytes to the RTSP request decoder in pieces, as a connection would, and describes every
// request it completes in one line; shared by the decoder test and the fuzz target.
#pragma once

#include <string>
#include <vector>

#include "HttpDecodeHarness.h"
#include "codec/RVH_RtspRequestDecoder.h"

namespace rtsptest {

inline std::string Describe(const pelliton::RVH_RtspRequestDecoder& decoder)
{
    const pelliton::RVH_HttpRequest* request = decoder.request();
    if (decoder.rejectStatus() != 0)
        return "refused " + std::to_string(decoder.rejectStatus());
    if (request == nullptr)
        return "not a request";
    return request->method() + "|" + request->uri() + "|" + httptest::Headers(*request) + "|" +
           request->content();
}

// The requests of the bytes cut at the given offsets (ascending); stops after a refusal.
inline std::vector<std::string> DecodePieces(const std::string& bytes,
                                             const std::vector<size_t>& cuts)
{
    return httptest::DecodeWith<pelliton::RVH_RtspRequestDecoder>(
        bytes, cuts, [](const pelliton::RVH_RtspRequestDecoder& d) { return Describe(d); });
}

}  // namespace rtsptest
