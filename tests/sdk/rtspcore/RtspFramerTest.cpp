// The framer yields the same messages and packets however the bytes are split.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtspcore/RtspFramer.h"
#include "rtspcore/RtspMessage.h"

using rtspcore::FramedItem;
using rtspcore::RtspFramer;

namespace {

// One recorded answer sequence: a 200 with a body, an interleaved RTP packet, a 401, an RTCP
// packet.
std::string Transcript()
{
    // The body is exactly the 10 bytes declared: two lines of three characters, each with its CR
    // and LF.
    std::string s =
        "RTSP/1.0 200 OK\r\nCSeq: 2\r\nContent-Type: application/sdp\r\nContent-Length: 10\r\n\r\n"
        "v=0\r\ns=x\r\n";
    // The explicit length 4 keeps the zero bytes, at which a plain C string would end. The prefix
    // is '$', channel 0 and a 16-bit length, 0x000c, for the 12 bytes that follow.
    s += std::string("$\x00\x00\x0c", 4) + std::string(12, '\x80');
    s += "RTSP/1.0 401 Unauthorized\r\nCSeq: 3\r\nWWW-Authenticate: Digest realm=\"r\", "
         "nonce=\"n\"\r\n\r\n";
    // "ab" stays a separate literal because a and b are hex digits and would be read as part of
    // the \x02 escape.
    s += std::string("$\x01\x00\x02", 4) + "ab";
    return s;
}

// Feeds the bytes in two parts, draining after each, and writes every item as text so that whole
// runs compare with ==. Draining also stops on an error, which then shows as missing items.
std::vector<std::string> Frame(const std::string& bytes, size_t split)
{
    RtspFramer framer;
    std::vector<std::string> out;
    auto drain = [&] {
        FramedItem item;
        while (framer.Pull(item) == RtspFramer::Result::Item) {
            if (item.kind == FramedItem::Kind::Interleaved) {
                out.push_back("$" + std::to_string(item.channel) + ":" +
                              std::string(reinterpret_cast<const char*>(item.data), item.size));
            } else {
                out.push_back(item.head + "|" + item.body);
            }
        }
    };
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    framer.Feed(data, split);
    drain();
    framer.Feed(data + split, bytes.size() - split);
    drain();
    return out;
}

}  // namespace

TEST(RtspFramerTest, SameItemsForEverySplit)
{
    const std::string bytes = Transcript();
    const auto whole = Frame(bytes, bytes.size());
    ASSERT_EQ(whole.size(), 4u);
    EXPECT_EQ(whole[0],
              "RTSP/1.0 200 OK\r\nCSeq: 2\r\nContent-Type: application/sdp\r\nContent-Length: "
              "10|v=0\r\ns=x\r\n");
    EXPECT_EQ(whole[1], "$0:" + std::string(12, '\x80'));
    EXPECT_EQ(whole[3], "$1:ab");
    // Both ends are included, so an empty first or second feed is tried as well as a cut inside
    // each prefix, head and body.
    for (size_t split = 0; split <= bytes.size(); ++split) {
        EXPECT_EQ(Frame(bytes, split), whole) << "split at " << split;
    }
}

TEST(RtspFramerTest, RefusesOverlongHeadAndBadLength)
{
    RtspFramer framer;
    // There is no line end anywhere, so only the size limit can turn this unfinished head into an
    // error.
    const std::string endless(RtspFramer::kMaxHeadBytes + 10, 'a');
    framer.Feed(reinterpret_cast<const uint8_t*>(endless.data()), endless.size());
    FramedItem item;
    EXPECT_EQ(framer.Pull(item), RtspFramer::Result::Error);

    RtspFramer second;
    const std::string bad = "RTSP/1.0 200 OK\r\nContent-Length: -4\r\n\r\n";
    second.Feed(reinterpret_cast<const uint8_t*>(bad.data()), bad.size());
    EXPECT_EQ(second.Pull(item), RtspFramer::Result::Error);
}

TEST(RtspMessageTest, ParsesStatusHeadersAndRequests)
{
    // The head comes without its closing blank line, the form in which the framer delivers it. The
    // lower-case "session" must be found as "Session".
    auto answer = rtspcore::RtspMessage::Parse(
        "RTSP/1.0 461 Unsupported Transport\r\nCSeq: 7\r\nsession: abc;timeout=30", "");
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->IsResponse());
    EXPECT_EQ(answer->StatusCode(), 461);
    EXPECT_EQ(answer->CSeq(), 7);
    EXPECT_EQ(answer->Header("Session"), "abc;timeout=30");
    EXPECT_FALSE(answer->HasHeader("Transport"));

    auto request = rtspcore::RtspMessage::Parse("OPTIONS * RTSP/1.0\r\nCSeq: 1", "");
    ASSERT_TRUE(request);
    EXPECT_FALSE(request->IsResponse());

    EXPECT_FALSE(rtspcore::RtspMessage::Parse("HTTP/1.1 200 OK", ""));
    EXPECT_FALSE(rtspcore::RtspMessage::Parse("RTSP/1.0 abc", ""));
}
