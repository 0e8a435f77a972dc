// Feeds bytes to the RTSP request decoder in pieces, as a connection would, and describes every
// request it completes in one line; shared by the decoder test and the fuzz target.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "HttpDecodeHarness.h"
#include "codec/RVH_RtspRequestDecoder.h"

namespace rtsptest {

// The requests of the bytes cut at the given offsets (ascending); stops after a refusal.
inline std::vector<std::string> DecodePieces(const std::string& bytes,
                                             const std::vector<size_t>& cuts)
{
    using namespace pelliton;
    std::vector<std::string> out;
    RVH_Buffer input;
    auto decoder = std::make_unique<RVH_RtspRequestDecoder>();
    size_t from = 0;
    std::vector<size_t> ends = cuts;
    ends.push_back(bytes.size());
    for (size_t end : ends) {
        if (end < from || end > bytes.size())
            continue;
        input.add(bytes.data() + from, static_cast<int>(end - from));
        from = end;
        while (input.length() > 0 && decoder->decode(input) == 0) {
            const RVH_HttpRequest* request = decoder->request();
            out.push_back(
                decoder->rejectStatus() != 0 ? "refused " + std::to_string(decoder->rejectStatus())
                : request == nullptr         ? "not a request"
                                             : request->method() + "|" + request->uri() + "|" +
                                           httptest::Headers(*request) + "|" + request->content());
            if (decoder->rejectStatus() != 0)
                return out;
            decoder = std::make_unique<RVH_RtspRequestDecoder>();
        }
    }
    return out;
}

}  // namespace rtsptest
