// The stream-client layer's C interface on HTTP and HLS URLs, against a local HTTP server serving
// HLS made by ffmpeg; ffprobe checks the transport stream that comes out.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "FreePort.h"
#include "HlsMedia.h"
#include "LibavLogCapture.h"
#include "PendingOpenCheck.h"
#include "Ravlink.h"
#include "StreamRecorder.h"
#include "TestEnv.h"
#include "TestHttpServer.h"
#include "media/MediaHeader.h"

using namespace std::chrono_literals;
using testhttp::HlsMedia;
using testhttp::StreamRecorder;
using testhttp::TestHttpServer;

namespace {

constexpr auto kStreamLimit = 20s;

bool Ended(const StreamRecorder& r)
{
    return !r.messages.empty();
}

TestHttpServer::Options Serving(std::map<std::string, std::string> files)
{
    TestHttpServer::Options options;
    options.files = std::move(files);
    return options;
}

TestHttpServer::Options WithPassword(const char* userAndPassword)
{
    TestHttpServer::Options options = Serving(HlsMedia::Get().files);
    options.basicAuth = userAndPassword;
    return options;
}

TestHttpServer::Options Silent()
{
    TestHttpServer::Options options;
    options.answeredRequests = 0;
    return options;
}

// A session on `url` with the recorder's callbacks and a bound on the open; returns RVL_Open's
// result and the id through `id`.
int32_t OpenSession(const std::string& url, StreamRecorder& recorder, int32_t timeoutMs,
                    int32_t* id)
{
    *id = RVL_Create(url.c_str(), 0);
    EXPECT_GE(*id, 0);
    RVL_SetTimeout(*id, timeoutMs);
    RVL_SetMsgCallBack(*id, &StreamRecorder::OnMessage, &recorder);
    return RVL_Open(*id, &StreamRecorder::OnData, &recorder);
}

// Plays `path` from a server with `options` until the session reports its end.
void PlayToEnd(TestHttpServer::Options options, const std::string& path, StreamRecorder& recorder,
               int32_t* id)
{
    TestHttpServer server(std::move(options));
    ASSERT_EQ(OpenSession(server.Url(path), recorder, 5000, id), RVL_OK);
    ASSERT_TRUE(recorder.WaitUntil(Ended, kStreamLimit));
    RVL_Destroy(*id);
}

// The HLS media with a live playlist (no end mark yet) at /live.m3u8.
TestHttpServer::Options LiveServing()
{
    TestHttpServer::Options options = Serving(HlsMedia::Get().files);
    options.files["/live.m3u8"] = HlsMedia::Get().livePlaylist;
    return options;
}

// Opens the live playlist on `server` and waits for its first media.
void OpenLive(TestHttpServer& server, StreamRecorder& recorder, int32_t* id)
{
    ASSERT_EQ(OpenSession(server.Url("/live.m3u8"), recorder, 5000, id), RVL_OK);
    ASSERT_TRUE(recorder.WaitUntil([](const StreamRecorder& r) { return !r.multiplex.empty(); },
                                   kStreamLimit));
}

// ffprobe's answer about the transport stream in `bytes`.
std::string Probe(const std::string& bytes, const std::string& entries, const char* stream)
{
    // Of this process: the same test of another build may run on the machine at the same time.
    const std::string file =
        testing::TempDir() + "ravlink_probe_" + std::to_string(getpid()) + ".ts";
    std::ofstream(file, std::ios::binary) << bytes;
    const std::string out = file + ".txt";
    testhttp::RunCommand("ffprobe -v error -count_frames -select_streams " + std::string(stream) +
                         " -show_entries stream=" + entries + " -of csv=p=0 '" + file + "' > '" +
                         out + "'");
    std::ifstream in(out);
    std::string answer;
    std::getline(in, answer);
    std::remove(file.c_str());
    std::remove(out.c_str());
    return answer;
}

// The decode times of every packet of `stream` in the transport stream in `bytes`, as ffprobe
// reads them, in 90 kHz ticks.
std::vector<int64_t> PacketTimes(const std::string& bytes, const char* stream)
{
    const std::string file =
        testing::TempDir() + "ravlink_times_" + std::to_string(getpid()) + ".ts";
    std::ofstream(file, std::ios::binary) << bytes;
    const std::string out = file + ".txt";
    testhttp::RunCommand("ffprobe -v error -select_streams " + std::string(stream) +
                         " -show_entries packet=dts -of csv=p=0 '" + file + "' > '" + out + "'");
    std::vector<int64_t> times;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line != "N/A")
            times.push_back(std::stoll(line));
    }
    std::remove(file.c_str());
    std::remove(out.c_str());
    return times;
}

class RavlinkHttpTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(HlsMedia::Get().files.empty()) << "ffmpeg could not cut the HLS media";
    }
};

// An HTTP stream that plays to its end, and what its transport stream must hold.
struct HttpStream {
    const char* name;
    const char* path;  // on a server holding the HLS media and every generated fixture
    uint16_t audioCodec;
    const char* audioProbe;  // ffprobe's audio codec name, empty without audio
    bool unpaced;            // announced as coming ahead of its time, before its data
};

class RavlinkHttpStream : public testing::TestWithParam<HttpStream> {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(HlsMedia::Get().files.empty()) << "ffmpeg could not cut the HLS media";
    }
};

TEST_P(RavlinkHttpStream, GivesHeaderThenWholeTransportStreamThenEnd)
{
    const HttpStream& stream = GetParam();
    std::map<std::string, std::string> files = HlsMedia::Get().files;
    files.merge(TestHttpServer::ReadFolder(testenv::Fixture(".")));
    StreamRecorder recorder;
    int32_t id = -1;
    ASSERT_NO_FATAL_FAILURE(PlayToEnd(Serving(files), stream.path, recorder, &id));

    EXPECT_EQ(recorder.messages, std::vector<int32_t>{RVL_MSG_STREAM_END});
    EXPECT_EQ(recorder.unpacedBeforeData,
              stream.unpaced ? std::optional<bool>(true) : std::nullopt);
    ASSERT_GE(recorder.kinds.size(), 2u);
    EXPECT_EQ(recorder.kinds.front(), RVL_DATA_MEDIAINFO);
    for (std::size_t i = 1; i < recorder.kinds.size(); ++i)
        ASSERT_EQ(recorder.kinds[i], RVL_DATA_MULTIPLEX) << "call " << i;
    for (int32_t callId : recorder.ids)
        EXPECT_EQ(callId, id);

    ASSERT_EQ(recorder.headers.size(), 1u);
    ASSERT_EQ(recorder.headers.front().size(), MEDIA_HEADER_SIZE);
    MediaHeader header;
    std::memcpy(&header, recorder.headers.front().data(), sizeof(header));
    EXPECT_EQ(header.magic, MAGIC_MEDIA_HEADER);
    EXPECT_EQ(header.version, MEDIA_HEADER_VERSION);
    EXPECT_EQ(header.systemFormat, SYSTEM_MPEG2_TS);
    EXPECT_EQ(header.videoCodec, VIDEO_H264);
    EXPECT_EQ(header.audioCodec, stream.audioCodec);
    if (stream.audioCodec != AUDIO_NONE) {
        EXPECT_EQ(header.audioChannels, 1);
        EXPECT_EQ(header.audioSampleRate, 44100u);
    }

    const std::string& ts = recorder.multiplex;
    ASSERT_EQ(ts.size() % 188, 0u);
    for (std::size_t at = 0; at < ts.size(); at += 188)
        ASSERT_EQ(ts[at], 0x47) << "transport packet at " << at;
    // Every one of the 100 pictures of the 4-second source arrives.
    EXPECT_EQ(Probe(ts, "codec_name,nb_read_frames", "v:0"), "h264,100");
    EXPECT_EQ(Probe(ts, "codec_name", "a:0"), stream.audioProbe);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, RavlinkHttpStream,
    testing::Values(HttpStream{"Hls", "/index.m3u8", AUDIO_AAC, "aac", true},
                    HttpStream{"TransportStream", "/h264.ts", AUDIO_NONE, "", false},
                    HttpStream{"Flv", "/h264.flv", AUDIO_NONE, "", false}),
    [](const testing::TestParamInfo<HttpStream>& info) { return info.param.name; });

// A camera's transport stream whose AAC a second program map names, 2 s in: its pictures come
// from the start under a header without sound, and before the sound a second header names it with
// the rate and channels of its first frame (the input probed only what its first map named), and
// the transport stream after it carries every picture and every sound frame at its own length.
TEST_F(RavlinkHttpTest, SoundThatALaterProgramMapNamesComesUnderAHeaderOfItsOwn)
{
    StreamRecorder recorder;
    int32_t id = -1;
    ASSERT_NO_FATAL_FAILURE(PlayToEnd(Serving(TestHttpServer::ReadFolder(testenv::Fixture("."))),
                                      "/late_sound.ts", recorder, &id));
    EXPECT_EQ(recorder.messages, std::vector<int32_t>{RVL_MSG_STREAM_END});
    ASSERT_EQ(recorder.headers.size(), 2u);
    MediaHeader first;
    MediaHeader second;
    std::memcpy(&first, recorder.headers[0].data(), sizeof(first));
    std::memcpy(&second, recorder.headers[1].data(), sizeof(second));
    EXPECT_EQ(first.videoCodec, VIDEO_H264);
    EXPECT_EQ(first.audioCodec, AUDIO_NONE);
    EXPECT_EQ(second.videoCodec, VIDEO_H264);
    EXPECT_EQ(second.audioCodec, AUDIO_AAC);
    EXPECT_EQ(second.audioSampleRate, 44100u);
    EXPECT_EQ(second.audioChannels, 1);
    EXPECT_EQ(PacketTimes(recorder.multiplex, "v:0").size(), 500u);
    // Every sound frame, each at its own length (1024 samples), as the camera sent them.
    const std::string camera =
        TestHttpServer::ReadFolder(testenv::Fixture(".")).at("/late_sound.ts");
    const std::vector<int64_t> sent = PacketTimes(camera, "a:0");
    const std::vector<int64_t> passed = PacketTimes(recorder.multiplex, "a:0");
    ASSERT_EQ(passed.size(), sent.size());
    ASSERT_FALSE(sent.empty());
    EXPECT_NEAR(passed.back() - passed.front(), sent.back() - sent.front(), 1024 * 90000 / 44100);
}

// Live sources whose time stamps jump back three times play through every jump with their
// pictures and sound on one growing time line, then end: a transport stream over HTTP that loops
// (an encoder that restarts), a live playlist with a discontinuity between its passes (its first
// three segments at first, the rest once it has begun, as a live playlist grows), and a transport
// stream whose stamps pass the 33-bit wrap in each pass.
struct JumpingSource {
    const char* name;
    const char* path;
    const char* stream;  // the fixture a transport stream passes; null for the playlist
};

class RavlinkHttpJumps : public testing::TestWithParam<JumpingSource> {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(HlsMedia::Get().files.empty()) << "ffmpeg could not cut the HLS media";
    }
};

constexpr int kPasses = 4;

// The HLS media's playlist with its segments `passes` times over and a discontinuity between
// passes, up to its first `count` segments; live (no end mark) unless `ended`.
std::string PassesPlaylist(int passes, std::size_t count, bool ended)
{
    std::istringstream lines(HlsMedia::Get().files.at("/index.m3u8"));
    std::string head;
    std::vector<std::string> segments;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("#EXTINF", 0) == 0)
            segments.push_back(line + "\n");
        else if (!segments.empty() && line.rfind('#', 0) != 0)
            segments.back() += line + "\n";
        else if (segments.empty() && line.rfind("#EXT-X-PLAYLIST-TYPE", 0) != 0)
            head += line + "\n";
    }
    std::string playlist = head;
    std::size_t listed = 0;
    for (int pass = 0; pass < passes; ++pass) {
        for (std::size_t s = 0; s < segments.size() && listed < count; ++s, ++listed) {
            if (pass > 0 && s == 0)
                playlist += "#EXT-X-DISCONTINUITY\n";
            playlist += segments[s];
        }
    }
    return playlist + (ended ? "#EXT-X-ENDLIST\n" : "");
}

TEST_P(RavlinkHttpJumps, PlayThroughThreeJumpsWithPicturesThroughout)
{
    const JumpingSource& source = GetParam();
    std::map<std::string, std::string> files = HlsMedia::Get().files;
    if (source.stream != nullptr) {
        const std::string pass =
            TestHttpServer::ReadFolder(testenv::Fixture(".")).at(std::string("/") + source.stream);
        for (int i = 0; i < kPasses; ++i)
            files[source.path] += pass;
    } else {
        files[source.path] = PassesPlaylist(kPasses, 3, false);
    }
    TestHttpServer server(Serving(files));
    StreamRecorder recorder;
    int32_t id = -1;
    ASSERT_EQ(OpenSession(server.Url(source.path), recorder, 5000, &id), RVL_OK);
    if (source.stream == nullptr) {
        ASSERT_TRUE(recorder.WaitUntil([](const StreamRecorder& r) { return !r.multiplex.empty(); },
                                       kStreamLimit));
        server.SetFile(source.path, PassesPlaylist(kPasses, SIZE_MAX, true));
    }
    ASSERT_TRUE(recorder.WaitUntil(Ended, kStreamLimit));
    RVL_Destroy(id);
    EXPECT_EQ(recorder.messages, std::vector<int32_t>{RVL_MSG_STREAM_END});

    EXPECT_EQ(Probe(recorder.multiplex, "nb_read_frames", "v:0"), std::to_string(kPasses * 100));
    // The looped transport streams carry no sound.
    for (const char* stream : {"v:0", source.stream == nullptr ? "a:0" : "v:0"}) {
        const std::vector<int64_t> times = PacketTimes(recorder.multiplex, stream);
        ASSERT_FALSE(times.empty()) << stream;
        for (std::size_t i = 1; i < times.size(); ++i) {
            // Never back, and never a pause of more than a few frames.
            ASSERT_GT(times[i], times[i - 1]) << stream << " packet " << i;
            ASSERT_LE(times[i] - times[i - 1], 90000 / 5) << stream << " packet " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, RavlinkHttpJumps,
    testing::Values(JumpingSource{"LoopingTransportStream", "/loop.ts", "h264.ts"},
                    JumpingSource{"LivePlaylistWithDiscontinuities", "/live.m3u8", nullptr},
                    JumpingSource{"LoopingStreamThatWraps", "/wrap.ts", "h264_wrap.ts"}),
    [](const testing::TestParamInfo<JumpingSource>& info) { return info.param.name; });

struct OpenFailure {
    const char* name;
    TestHttpServer::Options server;
    std::string path;  // appended to the server's URL; a whole URL when it has a scheme
    int32_t timeoutMs;
    int32_t expected;
};

class RavlinkHttpOpenFailure : public testing::TestWithParam<OpenFailure> {};

TEST_P(RavlinkHttpOpenFailure, GivesItsCodeWithinTheBound)
{
    const OpenFailure& failure = GetParam();
    TestHttpServer server(failure.server);
    std::string url =
        failure.path.find("://") != std::string::npos ? failure.path : server.Url(failure.path);
    const std::string closedPort = "CLOSED_PORT";
    const testenv::HeldTcpPort closed;
    if (const std::size_t at = url.find(closedPort); at != std::string::npos)
        url.replace(at, closedPort.size(), std::to_string(closed.Port()));
    StreamRecorder recorder;
    int32_t id = -1;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(OpenSession(url, recorder, failure.timeoutMs, &id), failure.expected);
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(failure.timeoutMs) + 1500ms);
    EXPECT_EQ(RVL_Destroy(id), RVL_OK);
    EXPECT_TRUE(recorder.kinds.empty());
    EXPECT_TRUE(recorder.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RavlinkHttpOpenFailure,
    testing::Values(
        OpenFailure{"ClosedPort", Serving({}), "http://127.0.0.1:CLOSED_PORT/index.m3u8", 3000,
                    RVL_ERR_REFUSED},
        OpenFailure{"SilentServer", Silent(), "/index.m3u8", 600, RVL_ERR_TIMEOUT},
        OpenFailure{"MissingPlaylist", Serving({}), "/index.m3u8", 3000, RVL_ERR_NOT_FOUND},
        OpenFailure{"NoPassword", WithPassword("admin:secret"), "/index.m3u8", 3000,
                    RVL_ERR_AUTHENTICATION},
        // A web page where a camera's stream was expected.
        OpenFailure{"AnswerThatIsNoStream",
                    Serving({{"/stream", std::string("<html><body>Camera settings</body>"
                                                     "</html>\n")}}),
                    "/stream", 3000, RVL_ERR_NOT_A_STREAM},
        OpenFailure{"UnsupportedScheme", Serving({}), "rtmp://127.0.0.1/live/a", 3000,
                    RVL_ERR_PROTOCOL_NOT_SUPPORTED},
        OpenFailure{"LocalFile", Serving({}), "file:///etc/hostname", 3000,
                    RVL_ERR_PROTOCOL_NOT_SUPPORTED},
        // A playlist must not read local files either: what it names is no stream to the client.
        OpenFailure{
            "PlaylistNamingLocalFile",
            Serving({{"/index.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nfile://" +
                                         testenv::Fixture("h264.ts") + "\n#EXT-X-ENDLIST\n"}}),
            "/index.m3u8", 3000, RVL_ERR_NOT_A_STREAM}),
    [](const testing::TestParamInfo<OpenFailure>& info) { return info.param.name; });

TEST_F(RavlinkHttpTest, PasswordInTheUrlOpensAProtectedStreamAndIsNeverLogged)
{
    const LibavLogCapture log(AV_LOG_INFO);
    TestHttpServer server(WithPassword("admin:secret"));
    StreamRecorder recorder;
    int32_t id = -1;
    const std::string url = "http://admin:secret@127.0.0.1:" + std::to_string(server.Port());
    EXPECT_EQ(OpenSession(url + "/index.m3u8", recorder, 5000, &id), RVL_OK);
    // The segments of the same server get the password too.
    EXPECT_TRUE(recorder.WaitUntil(Ended, kStreamLimit));
    RVL_Destroy(id);
    EXPECT_EQ(recorder.messages, std::vector<int32_t>{RVL_MSG_STREAM_END});

    StreamRecorder wrong;
    const std::string wrongUrl = "http://admin:guess@127.0.0.1:" + std::to_string(server.Port());
    EXPECT_EQ(OpenSession(wrongUrl + "/index.m3u8", wrong, 5000, &id), RVL_ERR_AUTHENTICATION);
    RVL_Destroy(id);
    EXPECT_EQ(LibavLogCapture::Text().find("secret"), std::string::npos) << LibavLogCapture::Text();
    EXPECT_EQ(LibavLogCapture::Text().find("guess"), std::string::npos) << LibavLogCapture::Text();
}

// A camera's transport stream whose answer declares no length ends where the server closes the
// connection (its body is all that came before the close): the session ends with message 1, every
// picture handed on, as when the length was declared; one whose declared length is cut short by
// the close was lost (message 2).
TEST_F(RavlinkHttpTest, BodyThatTheCloseEndsGivesMessageOneAndOneCutShortMessageTwo)
{
    const std::string ts = TestHttpServer::ReadFolder(testenv::Fixture(".")).at("/h264.ts");
    const struct {
        const char* name;
        bool undeclaredLength;
        std::size_t cutBodyAt;
        int32_t message;
    } rows[] = {{"no length", true, 0, RVL_MSG_STREAM_END},
                {"its length", false, 0, RVL_MSG_STREAM_END},
                {"its length, cut short", false, ts.size() / 2 / 188 * 188, STREAM_CLOSE}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TestHttpServer::Options options = Serving({{"/cam.ts", ts}});
        options.undeclaredLength = row.undeclaredLength;
        options.cutBodyAt = row.cutBodyAt;
        StreamRecorder recorder;
        int32_t id = -1;
        ASSERT_NO_FATAL_FAILURE(PlayToEnd(options, "/cam.ts", recorder, &id));
        EXPECT_EQ(recorder.messages, std::vector<int32_t>{row.message});
        if (row.message == RVL_MSG_STREAM_END) {
            EXPECT_EQ(Probe(recorder.multiplex, "nb_read_frames", "v:0"), "100");
        }
    }
}

TEST_F(RavlinkHttpTest, PeerThatDisappearsGivesMessageTwo)
{
    const std::string& ts = HlsMedia::Get().files.at("/seg1.ts");
    TestHttpServer::Options options = Serving({{"/live.ts", ts}});
    options.cutBodyAt = ts.size() / 2;
    StreamRecorder recorder;
    int32_t id = -1;
    ASSERT_NO_FATAL_FAILURE(PlayToEnd(options, "/live.ts", recorder, &id));
    EXPECT_EQ(recorder.messages, std::vector<int32_t>{STREAM_CLOSE});
}

TEST_F(RavlinkHttpTest, LivePeerThatStopsGivesMessageTwo)
{
    TestHttpServer server(LiveServing());
    StreamRecorder recorder;
    int32_t id = -1;
    ASSERT_NO_FATAL_FAILURE(OpenLive(server, recorder, &id));
    server.Stop();
    // The failed reload of the playlist ends it.
    EXPECT_TRUE(recorder.WaitUntil(Ended, 10s));
    RVL_Destroy(id);
    EXPECT_EQ(recorder.messages, std::vector<int32_t>{STREAM_CLOSE});
}

TEST_F(RavlinkHttpTest, LivePlaylistThatGetsItsEndMarkGivesMessageOne)
{
    TestHttpServer server(LiveServing());
    StreamRecorder recorder;
    int32_t id = -1;
    ASSERT_NO_FATAL_FAILURE(OpenLive(server, recorder, &id));
    // The publisher stops: its playlist stops growing and then gets the end mark.
    server.SetFile("/live.m3u8", HlsMedia::Get().files.at("/index.m3u8"));
    EXPECT_TRUE(recorder.WaitUntil(Ended, 10s));
    RVL_Destroy(id);
    EXPECT_EQ(recorder.messages, std::vector<int32_t>{RVL_MSG_STREAM_END});
    // A live playlist too comes a whole segment at a time.
    EXPECT_EQ(recorder.unpacedBeforeData, std::optional<bool>(true));
}

TEST_F(RavlinkHttpTest, CloseFromAnotherThreadEndsAPendingOpen)
{
    TestHttpServer server(Silent());
    testhttp::ExpectCloseEndsPendingOpen(server.Url("/index.m3u8"),
                                         [&server] { return server.Requests() > 0; });
}

TEST_F(RavlinkHttpTest, NoCallbackAfterCloseWhileDataFlows)
{
    TestHttpServer::Options options = Serving(HlsMedia::Get().files);
    options.chunkPause = 2ms;
    TestHttpServer server(options);
    for (std::size_t threshold : {0u, 1000u, 30000u, 90000u}) {
        StreamRecorder recorder;
        const int32_t id = RVL_Create(server.Url("/index.m3u8").c_str(), 0);
        ASSERT_EQ(RVL_Open(id, &StreamRecorder::OnData, &recorder), RVL_OK);
        // The message callback may also come after the open.
        RVL_SetMsgCallBack(id, &StreamRecorder::OnMessage, &recorder);
        ASSERT_TRUE(recorder.WaitUntil(
            [&](const StreamRecorder& r) { return r.multiplex.size() > threshold; }, kStreamLimit));
        EXPECT_EQ(RVL_Close(id), RVL_OK);
        recorder.MarkClosed();
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(RVL_Destroy(id), RVL_OK);
        EXPECT_EQ(recorder.LateCalls(), 0) << "after " << threshold << " bytes";
        EXPECT_TRUE(recorder.messages.empty());
    }
}

TEST_F(RavlinkHttpTest, DestroyFromInsideTheDataCallback)
{
    TestHttpServer server(Serving(HlsMedia::Get().files));
    StreamRecorder recorder;
    recorder.onEachData = [&recorder](int32_t id) {
        if (RVL_Destroy(id) == RVL_OK)
            recorder.MarkClosed();
    };
    const int32_t id = RVL_Create(server.Url("/index.m3u8").c_str(), 0);
    ASSERT_EQ(RVL_Open(id, &StreamRecorder::OnData, &recorder), RVL_OK);
    ASSERT_TRUE(recorder.WaitUntil([](const StreamRecorder& r) { return !r.kinds.empty(); }, 5s));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(recorder.LateCalls(), 0);
    EXPECT_EQ(RVL_Destroy(id), RVL_ERR_INVALID_SESSION);
}

}  // namespace
