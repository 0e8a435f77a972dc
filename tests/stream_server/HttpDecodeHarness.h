// Feeds bytes to the HTTP request decoder in pieces, as a connection would, and describes every
// message it completes in one line; shared by the decoder test and the fuzz target.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "codec/RVH_HttpRequestDecoder.h"
#include "codec/RVH_HttpResponse.h"

namespace httptest {

// The header lines of a message as "name:value;" items.
inline std::string Headers(const pelliton::RVH_HttpMessage& message)
{
    std::string text;
    for (int i = 0; i < message.headerCount(); ++i)
        text += message.headerName(i) + ":" + message.headerValue(i) + ";";
    return text;
}

inline std::string Describe(const pelliton::RVH_HttpRequestDecoder& decoder)
{
    using namespace pelliton;
    if (decoder.rejectStatus() != 0)
        return "refused " + std::to_string(decoder.rejectStatus());
    std::string text;
    const RVH_HttpMessage* message = decoder.message();
    if (const RVH_HttpRequest* request = decoder.request()) {
        text = request->method() + "|" + (request->hasUri() ? request->uri() : "(none)") + "|" +
               request->path() + "|" + request->version() + "|";
        for (int i = 0; i < request->parameterCount(); ++i)
            text += request->parameterName(i) + "=" + request->parameterValue(i) + ";";
    } else {
        const auto* response = static_cast<const RVH_HttpResponse*>(message);
        text = "response " + response->version() + " " + std::to_string(response->statusCode()) +
               " " + response->reasonPhrase() + "|";
    }
    return text + "|" + Headers(*message) + "|" + message->content();
}

// The messages that a fresh `Decoder` per message completes from the bytes cut at the given
// offsets (ascending), each as `describe` words it; stops after a refusal.
template <typename Decoder, typename DescribeFn>
std::vector<std::string> DecodeWith(const std::string& bytes, const std::vector<size_t>& cuts,
                                    DescribeFn describe)
{
    std::vector<std::string> out;
    pelliton::RVH_Buffer input;
    auto decoder = std::make_unique<Decoder>();
    size_t from = 0;
    std::vector<size_t> ends = cuts;
    ends.push_back(bytes.size());
    for (size_t end : ends) {
        if (end < from || end > bytes.size())
            continue;
        input.add(bytes.data() + from, static_cast<int>(end - from));
        from = end;
        while (input.length() > 0 && decoder->decode(input) == 0) {
            out.push_back(describe(*decoder));
            if (decoder->rejectStatus() != 0)
                return out;
            decoder = std::make_unique<Decoder>();
        }
    }
    return out;
}

inline std::vector<std::string> DecodePieces(const std::string& bytes,
                                             const std::vector<size_t>& cuts)
{
    return DecodeWith<pelliton::RVH_HttpRequestDecoder>(
        bytes, cuts, [](const pelliton::RVH_HttpRequestDecoder& d) { return Describe(d); });
}

}  // namespace httptest
