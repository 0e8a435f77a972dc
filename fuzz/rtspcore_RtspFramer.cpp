// RTSP answers as a server sends them: framing (one result however the bytes are split), message
// parsing, and the headers the client reads (authentication challenge, Transport, Range).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gst/rtsp/gstrtsprange.h>

#include "rtspcore/RtspAuth.h"
#include "rtspcore/RtspFramer.h"
#include "rtspcore/RtspMessage.h"
#include "rtspcore/TransportHeader.h"

namespace {

std::vector<std::string> Frame(const uint8_t* data, size_t size, size_t split)
{
    rtspcore::RtspFramer framer;
    std::vector<std::string> out;
    auto drain = [&] {
        rtspcore::FramedItem item;
        rtspcore::RtspFramer::Result r;
        while ((r = framer.Pull(item)) == rtspcore::RtspFramer::Result::Item) {
            if (item.kind == rtspcore::FramedItem::Kind::Interleaved) {
                out.push_back(std::to_string(item.channel) + ":" +
                              std::string(reinterpret_cast<const char*>(item.data), item.size));
            } else {
                out.push_back(item.head + "\n\n" + item.body);
            }
        }
        if (r == rtspcore::RtspFramer::Result::Error) {
            out.push_back("error");
        }
    };
    framer.Feed(data, split);
    drain();
    if (out.empty() || out.back() != "error") {
        framer.Feed(data + split, size - split);
        drain();
    }
    return out;
}

void ReadAnswer(const std::string& item)
{
    const auto sep = item.find("\n\n");
    if (sep == std::string::npos) {
        return;
    }
    auto message = rtspcore::RtspMessage::Parse(item.substr(0, sep), item.substr(sep + 2));
    if (!message) {
        return;
    }
    rtspcore::RtspAuth auth;
    auth.SetCredentials("u", "p");
    auth.TakeChallenge(*message);
    rtspcore::TransportAnswer transport;
    rtspcore::TransportHeader::ParseAnswer(message->Header("Transport"), transport);
    GstRTSPTimeRange* range = nullptr;
    const std::string rangeText = message->Header("Range");
    if (gst_rtsp_range_parse(rangeText.c_str(), &range) == GST_RTSP_OK) {
        gst_rtsp_range_free(range);
    }
    message->CSeq();
    message->StatusCode();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto whole = Frame(data, size, size);
    const size_t split = size == 0 ? 0 : data[0] % (size + 1);
    const auto pieces = Frame(data, size, split);
    // An error may surface earlier or later, but every item before it is the same.
    const size_t common = std::min(whole.size(), pieces.size());
    for (size_t i = 0; i < common; ++i) {
        if (whole[i] != pieces[i] && whole[i] != "error" && pieces[i] != "error") {
            __builtin_trap();
        }
    }
    for (const auto& item : whole) {
        ReadAnswer(item);
    }
    return 0;
}
