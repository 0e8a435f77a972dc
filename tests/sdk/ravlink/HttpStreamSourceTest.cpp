// The HTTP/HLS source with a short silence limit: a live playlist that stops growing ends the
// session with message 2.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "CallbackGate.h"
#include "HlsMedia.h"
#include "Ravlink.h"
#include "StreamRecorder.h"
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

}  // namespace
