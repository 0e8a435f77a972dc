// The HTTP/HLS source with a short silence limit: a live playlist that stops growing, and a
// stream that goes on sending nothing its host can use, end the session with message 2. A camera's
// metadata beside its pictures holds none of them back, nor does a program map that adds streams
// while the camera sends.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "CallbackGate.h"
#include "HlsMedia.h"
#include "MapChangingStream.h"
#include "Ravlink.h"
#include "StreamRecorder.h"
#include "TestEnv.h"
#include "TestHttpServer.h"
#include "TsPicturesBegun.h"
#include "http/HttpStreamSource.h"

using namespace std::chrono_literals;

namespace {

// The callbacks of a source's session, kept by `recorder`.
std::shared_ptr<ravlink::CallbackGate> RecordingGate(testhttp::StreamRecorder& recorder)
{
    auto gate = std::make_shared<ravlink::CallbackGate>(3);
    gate->SetDataCallback(&testhttp::StreamRecorder::OnData, &recorder);
    gate->SetMsgCallback(&testhttp::StreamRecorder::OnMessage, &recorder);
    return gate;
}

// Plays `url` with a source of the given silence limit until the session reports its end, within
// `bound`; false when it did not. The recorder keeps what came.
bool PlayUntilTheEnd(const std::string& url, int32_t silenceLimitMs,
                     std::chrono::milliseconds bound, testhttp::StreamRecorder& recorder)
{
    const auto gate = RecordingGate(recorder);
    auto source = std::make_shared<ravlink::HttpStreamSource>(url, gate);
    ravlink::SessionSettings settings;
    settings.silenceLimitMs = silenceLimitMs;
    const bool ended =
        source->Open(settings) == RVL_OK &&
        recorder.WaitUntil([](const testhttp::StreamRecorder& r) { return !r.messages.empty(); },
                           bound);
    gate->Close();
    source->Close();
    return ended;
}

TEST(HttpStreamSource, LiveStreamThatFallsSilentGivesMessageTwo)
{
    const testhttp::HlsMedia& media = testhttp::HlsMedia::Get();
    ASSERT_FALSE(media.files.empty());
    testhttp::TestHttpServer::Options options;
    options.files = media.files;
    options.files["/live.m3u8"] = media.livePlaylist;
    testhttp::TestHttpServer server(options);

    testhttp::StreamRecorder recorder;
    ASSERT_TRUE(PlayUntilTheEnd(server.Url("/live.m3u8"), 800, 10s, recorder));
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
    ASSERT_TRUE(PlayUntilTheEnd(server.Url("/cam.ts"), 800, 20s, recorder));
    EXPECT_EQ(recorder.messages, std::vector<int32_t>{STREAM_CLOSE});
    EXPECT_FALSE(recorder.multiplex.empty()) << "the pictures arrive first";
}

// A camera's transport stream with metadata in a stream of private data (type 0x06) beside its
// pictures, from the start, from 5 s in, or on many PIDs. The server sends the first seconds of it
// and falls silent: the host has the pictures of those seconds, all but the last 200 ms. The same
// for a camera's live playlist whose segments carry the metadata beside pictures and AAC, and that
// stops growing after its first two segments.
TEST(HttpStreamSource, PrivateDataStreamDelaysNoPicture)
{
    constexpr int kMostHeldPictures = 5;  // 200 ms at 25 pictures a second
    const struct {
        const char* fixture;
        int sentSeconds;  // of the eight the stream lasts
    } rows[] = {{"private_sparse.ts", 2},
                {"private_late.ts", 7},
                {"private_many.ts", 2},
                {"private_hls", 4}};
    const auto fixtures = testhttp::TestHttpServer::ReadFolder(testenv::Fixture("."));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fixture);
        testhttp::TestHttpServer::Options options;
        std::string path = "/cam.ts";
        int begun = 0;
        if (fixtures.count(std::string("/") + row.fixture) != 0) {
            const std::string stream = fixtures.at(std::string("/") + row.fixture);
            options.files[path] = stream;
            options.cutBodyAt =
                stream.size() * static_cast<std::size_t>(row.sentSeconds) / 8 / 188 * 188;
            options.holdAtCut = true;
            begun =
                TsPicturesBegun(reinterpret_cast<const uint8_t*>(stream.data()), options.cutBodyAt);
        } else {
            // The playlist lists the segments of the seconds sent, without an end mark.
            options.files = testhttp::TestHttpServer::ReadFolder(testenv::Fixture(row.fixture));
            path = "/live.m3u8";
            std::istringstream lines(options.files.at("/index.m3u8"));
            for (std::string line; std::getline(lines, line);) {
                if (line.rfind("#EXT-X-ENDLIST", 0) == 0)
                    break;
                options.files[path] += line + "\n";
                if (line.empty() || line[0] == '#')
                    continue;
                const std::string& segment = options.files.at("/" + line);
                begun += TsPicturesBegun(reinterpret_cast<const uint8_t*>(segment.data()),
                                         segment.size());
                if (line == "seg" + std::to_string(row.sentSeconds / 2 - 1) + ".ts")
                    break;
            }
        }
        testhttp::TestHttpServer server(options);

        testhttp::StreamRecorder recorder;
        const auto gate = RecordingGate(recorder);
        auto source = std::make_shared<ravlink::HttpStreamSource>(server.Url(path), gate);
        ravlink::SessionSettings settings;
        // Bounds far beyond the wait below: neither the open's end nor a silence lets the
        // pictures out.
        settings.openTimeoutMs = 120000;
        settings.silenceLimitMs = 120000;
        auto opened = std::async(std::launch::async, [&] { return source->Open(settings); });
        int handedOn = 0;
        EXPECT_TRUE(recorder.WaitUntil(
            [&](const testhttp::StreamRecorder& r) {
                handedOn = TsPicturesBegun(reinterpret_cast<const uint8_t*>(r.multiplex.data()),
                                           r.multiplex.size());
                return handedOn >= begun - kMostHeldPictures;
            },
            20s))
            << handedOn << " of the " << begun << " pictures sent were handed on";
        gate->Close();
        source->Close();
        EXPECT_EQ(opened.get(), RVL_OK);
        server.Stop();
    }
}

// A camera whose program map changes while it sends, joined at test time from parts that ffmpeg
// writes on one time line, each with its own map (pictures on PID 0x100, sound 0x101, a camera's
// metadata as private data on 0x102 and on): the third map adds the metadata; the second adds
// sound and metadata at once; the second adds six metadata PIDs. Sent at its pace with a short
// silence limit, each plays to its end with every picture handed on and only the end told.
TEST(HttpStreamSource, ProgramMapThatAddsStreamsWhileSendingHoldsNothingBack)
{
    using testhttp::MapPart;
    const struct {
        const char* name;
        std::vector<MapPart> parts;
    } rows[] = {
        {"third map adds metadata", {{1, false, 0}, {1, true, 0}, {4, true, 1}}},
        {"second map adds sound and metadata", {{1, false, 0}, {5, true, 1}}},
        {"second map adds six metadata PIDs", {{1, false, 0}, {5, false, 6}}},
        {"metadata right after the map that adds it", {{1, false, 0}, {5, false, 1, true}}},
        {"second map of 380 streams adds sound and metadata",
         {{1, false, 0}, {5, true, 1, false, 377}}},
    };
    const std::string folder = testing::TempDir() + "ravlink_maps_" + std::to_string(getpid());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string stream = testhttp::MakeMapChangingStream(row.parts, folder);
        ASSERT_FALSE(stream.empty());
        const int seconds = testhttp::MapChangingSeconds(row.parts);
        const int sent =
            TsPicturesBegun(reinterpret_cast<const uint8_t*>(stream.data()), stream.size());
        ASSERT_EQ(sent, seconds * 25);
        testhttp::TestHttpServer::Options options;
        // At the pace of its media: each 1316-byte piece over its share of the seconds.
        options.chunkPause =
            std::chrono::milliseconds(seconds * 1000 * 1316 / static_cast<int>(stream.size()));
        options.files["/cam.ts"] = std::move(stream);
        testhttp::TestHttpServer server(options);

        testhttp::StreamRecorder recorder;
        ASSERT_TRUE(PlayUntilTheEnd(server.Url("/cam.ts"), 1000, 30s, recorder));
        EXPECT_EQ(recorder.messages, std::vector<int32_t>{RVL_MSG_STREAM_END});
        EXPECT_EQ(TsPicturesBegun(reinterpret_cast<const uint8_t*>(recorder.multiplex.data()),
                                  recorder.multiplex.size()),
                  sent);
    }
    testhttp::RunCommand("rm -rf '" + folder + "'");
}

}  // namespace
