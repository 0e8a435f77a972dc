// The RTSP request decoder on recorded client traffic: requests with their headers and bodies,
// interleaved RTCP frames between them skipped, the same result for input split at any byte.
#include <gtest/gtest.h>

#include "RtspDecodeHarness.h"

namespace {

// A client's requests as ffmpeg sends them over TCP, with a receiver report in between.
const std::string kTraffic =
    "OPTIONS rtsp://127.0.0.1:8554/live/cam1 RTSP/1.0\r\nCSeq: 1\r\nUser-Agent: Lavf59.27.100\r\n"
    "\r\n"
    "SETUP rtsp://127.0.0.1:8554/live/cam1/trackID=0 RTSP/1.0\r\n"
    "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\nCSeq: 2\r\n\r\n" +
    std::string("$\x01\x00\x08\x81\xc9\x00\x01\x00\x00\x00\x01", 12) +
    "SET_PARAMETER rtsp://127.0.0.1:8554/live/cam1 RTSP/1.0\r\nCSeq: 3\r\n"
    "Content-Length: 5\r\n\r\nhello";

}  // namespace

TEST(RtspDecoder, RequestsAroundInterleavedFramesAtEverySplit)
{
    const std::vector<std::string> whole = rtsptest::DecodePieces(kTraffic, {});
    ASSERT_EQ(3u, whole.size());
    EXPECT_EQ("OPTIONS|rtsp://127.0.0.1:8554/live/cam1|CSeq:1;User-Agent:Lavf59.27.100;|",
              whole[0]);
    EXPECT_EQ(
        "SETUP|rtsp://127.0.0.1:8554/live/cam1/trackID=0|"
        "Transport:RTP/AVP/TCP;unicast;interleaved=0-1;CSeq:2;|",
        whole[1]);
    EXPECT_EQ("SET_PARAMETER|rtsp://127.0.0.1:8554/live/cam1|CSeq:3;Content-Length:5;|hello",
              whole[2]);
    for (size_t cut = 1; cut < kTraffic.size(); ++cut)
        ASSERT_EQ(whole, rtsptest::DecodePieces(kTraffic, {cut})) << "cut at " << cut;
}

TEST(RtspDecoder, ResponsesAreNoRequests)
{
    EXPECT_EQ(std::vector<std::string>{"not a request"},
              rtsptest::DecodePieces("RTSP/1.0 200 OK\r\nCSeq: 4\r\n\r\n", {}));
}
