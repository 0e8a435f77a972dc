/*
 * Checks that the request decoder gives the same messages however its input is cut, and that the
 * Base64, reason phrase and date helpers return fixed texts. One table of raw inputs feeds two
 * parameterised tests. The first uses DecodePieces, which makes a new decoder for each message;
 * the second keeps one decoder and calls reset() between messages. Both compare the one-line texts
 * that httptest::Describe builds, so the expected strings in the table must follow its format
 * exactly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HttpDecodeHarness.h"
#include "codec/RVH_Base64.h"
#include "codec/RVH_HttpReasons.h"
#include "proto/RVH_HttpDate.h"

namespace pelliton {
namespace {

using httptest::DecodePieces;

struct DecodeCase {
    const char* name;
    std::string bytes;
    // Empty when the input ends before a message is complete. A refusal can only be the last
    // entry, since both tests stop decoding there.
    std::vector<std::string> messages;
};

// Long enough to be refused both as a request target and as a header value.
const std::string kLong(20000, 'a');

// A request reads method|uri|path|version|parameters|headers|body, so a bare GET ends in three
// bars with nothing between them. The size rows stand one byte past the largest body accepted:
// 1048577 is 1048576 + 1, and the chunk size 100001 is the same number in hexadecimal.
const DecodeCase kDecodeCases[] = {
    {"query parameters",
     "GET /live.m3u8?a=1&b HTTP/1.1\r\nHost: x\r\n\r\n",
     {"GET|/live.m3u8?a=1&b|/live.m3u8|HTTP/1.1|a=1;b=;|Host:x;|"}},
    {"header value empty after colon, line without colon ignored",
     "GET / HTTP/1.0\r\nX-Empty:\r\nnot a header\r\nY:   spaced\r\n\r\n",
     {"GET|/|/|HTTP/1.0||X-Empty:;Y:spaced;|"}},
    {"two pipelined requests",
     "GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\n\r\n",
     {"GET|/a|/a|HTTP/1.1|||", "GET|/b|/b|HTTP/1.1|||"}},
    {"fixed body",
     "POST /p HTTP/1.1\r\nContent-Length: 5\r\n\r\nhelloGET / HTTP/1.1\r\n\r\n",
     {"POST|/p|/p|HTTP/1.1||Content-Length:5;|hello", "GET|/|/|HTTP/1.1|||"}},
    {"chunked body with trailer, then a pipelined request",
     "POST /c HTTP/1.1\r\nTransfer-Encoding: Chunked\r\n\r\n5\r\nhello\r\n3;ext=1\r\n!!!\r\n"
     "0\r\nX-Trailer: 1\r\n\r\nGET /next HTTP/1.1\r\n\r\n",
     {"POST|/c|/c|HTTP/1.1||Transfer-Encoding:Chunked;|hello!!!", "GET|/next|/next|HTTP/1.1|||"}},
    {"form body parameters after the query",
     "POST /f?q=0 HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
     "Content-Length: 7\r\n\r\nx=1&y=2",
     {"POST|/f?q=0|/f|HTTP/1.1|q=0;x=1;y=2;|Content-Type:application/x-www-form-urlencoded;"
      "Content-Length:7;|x=1&y=2"}},
    {"request line without spaces", "GARBAGE\r\n\r\n", {"GARBAGE|(none)|||||"}},
    {"a response first line",
     "HTTP/1.1 404 Not Found\r\n\r\n",
     {"response HTTP/1.1 404 Not Found|||"}},
    {"incomplete header waits", "GET / HTTP/1.1\r\nHost: x", {}},
    {"incomplete body waits", "POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc", {}},
    {"chunked without final line waits",
     "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n",
     {}},
    {"bad content length", "POST / HTTP/1.1\r\nContent-Length: 12x\r\n\r\n", {"refused 400"}},
    {"negative content length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", {"refused 400"}},
    {"content length beyond the cap",
     "POST / HTTP/1.1\r\nContent-Length: 1048577\r\n\r\n",
     {"refused 413"}},
    {"huge content length",
     "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n",
     {"refused 413"}},
    {"bad chunk size",
     "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
     {"refused 400"}},
    {"chunk data without its line end",
     "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabX\r\n",
     {"refused 400"}},
    {"chunk beyond the cap",
     "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n100001\r\n",
     {"refused 413"}},
    {"request line too long", "GET /" + kLong + " HTTP/1.1\r\n\r\n", {"refused 414"}},
    {"headers too long", "GET / HTTP/1.1\r\nX: " + kLong + "\r\n\r\n", {"refused 431"}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DecodeCase; failures then show the row's name.
void PrintTo(const DecodeCase& c, std::ostream* out)
{
    *out << c.name;
}

class HttpDecoderTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(HttpDecoderTable, SameMessagesWholeAndSplitAtEveryByte)
{
    const DecodeCase& c = GetParam();
    EXPECT_EQ(DecodePieces(c.bytes, {}), c.messages) << c.name;
    // Long inputs are cut at a sample of offsets to keep the run short: the 20018 bytes of the
    // long request line give 21 cuts (1, 998, ... 19941) instead of 20017.
    const size_t step = c.bytes.size() > 1000 ? 997 : 1;
    for (size_t cut = 1; cut < c.bytes.size(); cut += step)
        ASSERT_EQ(DecodePieces(c.bytes, {cut}), c.messages) << c.name << ", cut at " << cut;
    std::vector<size_t> everyByte;
    // The size test in the condition leaves the list empty for inputs of 1000 bytes or more, so
    // for them the last check decodes the whole input once more.
    for (size_t cut = 1; cut < c.bytes.size() && c.bytes.size() < 1000; ++cut)
        everyByte.push_back(cut);
    EXPECT_EQ(DecodePieces(c.bytes, everyByte), c.messages) << c.name << ", byte by byte";
}

// A connection keeps one decoder: after a reset, even one following a refused chunked body, it
// reads every message as a new decoder would.
TEST_P(HttpDecoderTable, ResetDecoderReadsLikeANewOne)
{
    const DecodeCase& c = GetParam();
    RVH_HttpRequestDecoder decoder;
    RVH_Buffer input;
    // The chunk announces 2 bytes, "ab", and X stands where its line end belongs, hence the 400.
    // The query parameter and partial body give reset() something to clear.
    input.append("POST /a?x=1 HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabX\r\n");
    ASSERT_EQ(decoder.decode(input), 0);
    ASSERT_EQ(decoder.rejectStatus(), 400);
    decoder.reset();
    std::vector<std::string> messages;
    // The row's bytes go into the same buffer, so the messages match only if nothing of the
    // refused request is left ahead of them.
    input.append(c.bytes.data(), static_cast<int>(c.bytes.size()));
    while (input.length() > 0 && decoder.decode(input) == 0) {
        messages.push_back(httptest::Describe(decoder));
        // decode() returns 0 for a refusal as well as for a complete message, so the status tells
        // them apart.
        if (decoder.rejectStatus() != 0)
            break;
        decoder.reset();
    }
    EXPECT_EQ(messages, c.messages) << c.name;
}

// No name generator is given, so tests are numbered by row, and a row inserted in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Cases, HttpDecoderTable, ::testing::ValuesIn(kDecodeCases));

TEST(RVH_Base64, PaddingFollowsTheLength)
{
    struct Case {
        std::string bytes;
        const char* text;
    };
    // One byte left over takes two padding signs, two bytes take one, and a multiple of three
    // none. The last row splits into the six-bit values 62, 63, 62, 63, which covers both
    // non-alphanumeric signs.
    const Case cases[] = {{"", ""},        {"M", "TQ=="},         {"Ma", "TWE="},
                          {"Man", "TWFu"}, {"hello", "aGVsbG8="}, {"\xfb\xff\xbf", "+/+/"}};
    for (const Case& c : cases) {
        EXPECT_EQ(RVH_Base64Encode(static_cast<int>(c.bytes.size()),
                                   reinterpret_cast<const uint8_t*>(c.bytes.data())),
                  c.text);
    }
    // A null pointer gives an empty text even with a positive length.
    EXPECT_EQ(RVH_Base64Encode(3, nullptr), "");
}

TEST(RVH_HttpReasons, StandardPhrases)
{
    EXPECT_STREQ(RVH_HttpReasonPhrase(200), "OK");
    EXPECT_STREQ(RVH_HttpReasonPhrase(403), "Forbidden");
    EXPECT_STREQ(RVH_HttpReasonPhrase(307), "Temporary Redirect");
    EXPECT_STREQ(RVH_HttpReasonPhrase(416), "Requested Range Not Satisfiable");
    EXPECT_STREQ(RVH_HttpReasonPhrase(431), "Request Header Fields Too Large");
    EXPECT_STREQ(RVH_HttpReasonPhrase(503), "Service Unavailable");
    EXPECT_STREQ(RVH_HttpReasonPhrase(299), "Unknown");
}

TEST(RVH_HttpDate, Rfc1123InGmt)
{
    EXPECT_EQ(RVH_HttpDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
    // 1797208200 is 20801 days and 1800 seconds after the epoch, hence half past midnight.
    EXPECT_EQ(RVH_HttpDate(1797208200), "Mon, 14 Dec 2026 00:30:00 GMT");
}

}  // namespace
}  // namespace pelliton
