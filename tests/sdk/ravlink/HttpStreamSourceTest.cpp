// The HTTP/HLS source with a short silence limit: a live playlist that stops growing, and a
// stream that goes on sending nothing its host can use, end the session with message 2.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "CallbackGate.h"
#include "HlsMedia.h"
#include "Ravlink.h"
#include "StreamRecorder.h"
#include "TestEnv.h"
#include "TestHttpServer.h"
#include "http/HttpStreamSource.h"

using namespace std::chrono_literals;

namespace {

TEST(HttpStreamSource, LiveStreamThatFallsSilentGivesMessageTwo)
{
    const testhttp::HlsMedia& media = testhttp::HlsMedia::Get();
    ASSERT_FALSE(media.files.empty());
    testhttp::TestHttpServer::Options options;
    options.files = media.files;
    options.files["/live.m3u8"] = media.livePlaylist;
    testhttp::TestHttpServer server(options);

    testhttp::StreamRecorder recorder;
    auto gate = std::make_shared<ravlink::CallbackGate>(3);
    gate->SetDataCallback(&testhttp::StreamRecorder::OnData, &recorder);
    gate->SetMsgCallback(&testhttp::StreamRecorder::OnMessage, &recorder);
    auto source = std::make_shared<ravlink::HttpStreamSource>(server.Url("/live.m3u8"), gate);
    ravlink::SessionSettings settings;
    settings.silenceLimitMs = 800;
    ASSERT_EQ(source->Open(settings), RVL_OK);
    ASSERT_TRUE(recorder.WaitUntil(
        [](const testhttp::StreamRecorder& r) { return !r.messages.empty(); }, 10s));
    gate->Close();
    source->Close();
    EXPECT_EQ(recorder.messages, std::vector<int32_t>{STREAM_CLOSE});
    EXPECT_FALSE(recorder.multiplex.empty()) << "the live segments arrive before the silence";
}

// Pictures for a second, then only sound the client does not pass on, sent at a steady pace for
// several times the silence limit: the host hears of it within the limit, not at the stream's end.
TEST(HttpStreamSource, StreamThatStopsGivingAnythingUsableGivesMessageTwo)
{
    testhttp::TestHttpServer::Options options;
    options.files["/cam.ts"] =
        testhttp::TestHttpServer::ReadFolder(testenv::Fixture(".")).at("/h264_then_opus.ts");
    options.chunkPause = 40ms;
    testhttp::TestHttpServer server(options);

    testhttp::StreamRecorder recorder;
    auto gate = std::make_shared<ravlink::CallbackGate>(3);
    gate->SetDataCallback(&testhttp::StreamRecorder::OnData, &recorder);
    gate->SetMsgCallback(&testhttp::StreamRecorder::OnMessage, &recorder);
    auto source = std::make_shared<ravlink::HttpStreamSource>(server.Url("/cam.ts"), gate);
    ravlink::SessionSettings settings;
    settings.silenceLimitMs = 800;
    ASSERT_EQ(source->Open(settings), RVL_OK);
    ASSERT_TRUE(recorder.WaitUntil(
        [](const testhttp::StreamRecorder& r) { return !r.messages.empty(); }, 20s));
    gate->Close();
    source->Close();
    EXPECT_EQ(recorder.messages, std::vector<int32_t>{STREAM_CLOSE});
    EXPECT_FALSE(recorder.multiplex.empty()) << "the pictures arrive first";
}

}  // namespace
