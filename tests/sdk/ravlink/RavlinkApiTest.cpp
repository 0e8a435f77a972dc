// The stream-client layer's C interface without a network: ids, argument checks, states, and the
// mapping of the libraries' results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/version.h>
}

#include "LibavLogLines.h"
#include "ProcessOutputCapture.h"
#include "Ravlink.h"
#include "ResultMapping.h"
#include "UrlScheme.h"
#include "http/UrlUserInfo.h"
#include "vrt/RepeatedLines.h"

using namespace ravlink;

namespace {

void IgnoreData(int32_t, int32_t, void*, int32_t, void*) {}

TEST(RavlinkApi, CreateRefusesAMissingUrl)
{
    EXPECT_EQ(RVL_Create(nullptr, 0), -1);
    EXPECT_EQ(RVL_Create("", 0), -1);
}

TEST(RavlinkApi, UnknownIdsFailCleanly)
{
    for (int32_t id : {-1, 1 << 30}) {
        EXPECT_EQ(RVL_SetTimeout(id, 5000), RVL_ERR_INVALID_SESSION);
        EXPECT_EQ(RVL_SetTransmitMode(id, 0, 0), RVL_ERR_INVALID_SESSION);
        EXPECT_EQ(RVL_SetMsgCallBack(id, nullptr, nullptr), RVL_ERR_INVALID_SESSION);
        EXPECT_EQ(RVL_Open(id, &IgnoreData, nullptr), RVL_ERR_INVALID_SESSION);
        EXPECT_EQ(RVL_Close(id), RVL_ERR_INVALID_SESSION);
        EXPECT_EQ(RVL_Destroy(id), RVL_ERR_INVALID_SESSION);
    }
}

TEST(RavlinkApi, SessionThatNeverOpenedIsDestroyed)
{
    const int32_t first = RVL_Create("http://127.0.0.1:9/a.m3u8", 0);
    const int32_t second = RVL_Create("http://127.0.0.1:9/a.m3u8", 0);
    ASSERT_GE(first, 0);
    EXPECT_GT(second, first);
    EXPECT_EQ(RVL_Destroy(first), RVL_OK);
    EXPECT_EQ(RVL_Destroy(first), RVL_ERR_INVALID_SESSION);
    EXPECT_EQ(RVL_Close(second), RVL_OK);
    EXPECT_EQ(RVL_Destroy(second), RVL_OK);
}

TEST(RavlinkApi, SettingsAreChecked)
{
    const int32_t id = RVL_Create("rtsp://127.0.0.1/stream", 0);
    EXPECT_EQ(RVL_SetTimeout(id, 0), RVL_ERR_INVALID_PARAMETER);
    EXPECT_EQ(RVL_SetTimeout(id, 5000), RVL_OK);
    EXPECT_EQ(RVL_SetTransmitMode(id, 3, 0), RVL_ERR_INVALID_PARAMETER);
    EXPECT_EQ(RVL_SetTransmitMode(id, -1, 0), RVL_ERR_INVALID_PARAMETER);
    EXPECT_EQ(RVL_SetTransmitMode(id, 2, 65536), RVL_ERR_INVALID_PARAMETER);
    EXPECT_EQ(RVL_SetTransmitMode(id, 2, 0), RVL_OK);
    EXPECT_EQ(RVL_SetTransmitMode(id, 1, 0), RVL_OK);
    EXPECT_EQ(RVL_Open(id, nullptr, nullptr), RVL_ERR_INVALID_PARAMETER);
    EXPECT_EQ(RVL_Destroy(id), RVL_OK);
}

TEST(RavlinkApi, SessionOpensOnce)
{
    const int32_t failed = RVL_Create("rtmp://127.0.0.1/live", 0);
    EXPECT_EQ(RVL_Open(failed, &IgnoreData, nullptr), RVL_ERR_PROTOCOL_NOT_SUPPORTED);
    EXPECT_EQ(RVL_Open(failed, &IgnoreData, nullptr), RVL_ERR_WRONG_STATE);
    EXPECT_EQ(RVL_Destroy(failed), RVL_OK);

    const int32_t closed = RVL_Create("http://127.0.0.1:9/a.m3u8", 0);
    EXPECT_EQ(RVL_Close(closed), RVL_OK);
    EXPECT_EQ(RVL_Open(closed, &IgnoreData, nullptr), RVL_ERR_WRONG_STATE);
    EXPECT_EQ(RVL_Destroy(closed), RVL_OK);
}

TEST(RavlinkApi, SecureRtspIsRefusedAsNotSupported)
{
    // The RTSP plug-in takes only "rtsp://": an rtsps URL must fail at once with the layer's
    // not-supported code rather than reach the plug-in.
    for (const char* url : {"rtsps://127.0.0.1:9/live/a", "RTSPS://127.0.0.1:9/live/a"}) {
        const int32_t id = RVL_Create(url, 0);
        ASSERT_GE(id, 0) << url;
        EXPECT_EQ(RVL_Open(id, &IgnoreData, nullptr), RVL_ERR_PROTOCOL_NOT_SUPPORTED) << url;
        EXPECT_EQ(RVL_Destroy(id), RVL_OK);
    }
}

TEST(RavlinkApi, ErrorCodesAreNegative)
{
    for (int32_t code : {RVL_ERR_PROTOCOL_NOT_SUPPORTED, RVL_ERR_TIMEOUT, RVL_ERR_AUTHENTICATION,
                         RVL_ERR_PLUGIN_LOAD})
        EXPECT_LT(code, 0);
    EXPECT_EQ(static_cast<uint32_t>(RVL_ERR_TIMEOUT), 0x80000004u);
    EXPECT_EQ(static_cast<uint32_t>(RVL_ERR_AUTHENTICATION), 0x80000006u);
    EXPECT_EQ(static_cast<uint32_t>(RVL_ERR_PLUGIN_LOAD), 0x80000010u);
    EXPECT_EQ(static_cast<uint32_t>(RVL_ERR_PROTOCOL_NOT_SUPPORTED), 0x80000002u);
}

TEST(UrlScheme, OnlyNetworkSchemes)
{
    const struct {
        const char* url;
        UrlScheme scheme;
    } cases[] = {
        {"rtsp://h/s", UrlScheme::Rtsp},
        {"RTSP://h/s", UrlScheme::Rtsp},
        {"rtsps://h/s", UrlScheme::Unsupported},
        {"http://h/a.m3u8", UrlScheme::Http},
        {"HTTPS://h/a.ts", UrlScheme::Http},
        {"rtmp://h/live", UrlScheme::Unsupported},
        {"file:///etc/passwd", UrlScheme::Unsupported},
        {"/etc/passwd", UrlScheme::Unsupported},
        {"concat:a|b", UrlScheme::Unsupported},
        {"http:/h", UrlScheme::Unsupported},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SchemeOf(c.url), c.scheme) << c.url;
}

TEST(LibavLogLines, RoutineAndRepeatedLinesOfFfmpegStayOutOfTheLog)
{
    // As the programs do in their main.
    InstallLibavLogLines();
    ProcessOutputCapture output;
    // What a pulled HLS source says at every playlist reload.
    av_log(nullptr, AV_LOG_INFO, "Opening '%s' for reading\n", "http://127.0.0.1/live.m3u8");
    // What every packet of a looping or jumping source may say.
    for (int i = 0; i < 100; ++i)
        av_log(nullptr, AV_LOG_WARNING, "DTS %d < %d out of order\n", i, i + 1);
    const std::string log = output.Finish();
    av_log_set_callback(&av_log_default_callback);
    EXPECT_EQ(log.find("Opening"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), vrt::RepeatedLines::kBurst) << log;
}

// Sixteen pulled cameras that say the same: each camera's lines are held back on their own.
TEST(LibavLogLines, OneSourcesRepeatsHoldBackNoOtherSources)
{
    constexpr int kCameras = 16;
    AVClass camera{};
    camera.class_name = "camera";
    camera.item_name = &av_default_item_name;
    camera.version = LIBAVUTIL_VERSION_INT;
    struct Context {
        const AVClass* logClass;
    };
    std::vector<Context> cameras(kCameras, Context{&camera});
    InstallLibavLogLines();
    ProcessOutputCapture output;
    for (int round = 0; round < 10; ++round) {
        for (Context& each : cameras)
            av_log(&each, AV_LOG_WARNING, "no picture for %d ms\n", round);
    }
    const std::string log = output.Finish();
    av_log_set_callback(&av_log_default_callback);
    for (Context& each : cameras) {
        char prefix[64];
        std::snprintf(prefix, sizeof prefix, "[camera @ %p]", static_cast<void*>(&each));
        long lines = 0;
        for (std::size_t at = log.find(prefix); at != std::string::npos;
             at = log.find(prefix, at + 1))
            ++lines;
        EXPECT_EQ(lines, vrt::RepeatedLines::kBurst) << prefix << "\n" << log;
    }
}

TEST(ResultMapping, LibraryResultsBecomeRvlErrors)
{
    EXPECT_EQ(RvlErrorFromAv(0, false), RVL_OK);
    EXPECT_EQ(RvlErrorFromAv(AVERROR_EXIT, true), RVL_ERR_TIMEOUT);
    EXPECT_EQ(RvlErrorFromAv(AVERROR(ETIMEDOUT), false), RVL_ERR_TIMEOUT);
    EXPECT_EQ(RvlErrorFromAv(AVERROR_HTTP_UNAUTHORIZED, false), RVL_ERR_AUTHENTICATION);
    EXPECT_EQ(RvlErrorFromAv(AVERROR_HTTP_FORBIDDEN, false), RVL_ERR_AUTHENTICATION);
    EXPECT_EQ(RvlErrorFromAv(AVERROR_PROTOCOL_NOT_FOUND, false), RVL_ERR_PROTOCOL_NOT_SUPPORTED);
    EXPECT_EQ(RvlErrorFromAv(AVERROR(ECONNREFUSED), false), RVL_ERR_REFUSED);
    EXPECT_EQ(RvlErrorFromAv(AVERROR_HTTP_NOT_FOUND, false), RVL_ERR_NOT_FOUND);

    EXPECT_EQ(RvlErrorFromGorvik(GORVIK_OK), RVL_OK);
    EXPECT_EQ(RvlErrorFromGorvik(GORVIK_ERR_TIMEOUT), RVL_ERR_TIMEOUT);
    EXPECT_EQ(RvlErrorFromGorvik(GORVIK_ERR_NOT_AUTHORISED), RVL_ERR_AUTHENTICATION);
    EXPECT_EQ(RvlErrorFromGorvik(GORVIK_ERR_NOT_SUPPORTED), RVL_ERR_PROTOCOL_NOT_SUPPORTED);
    EXPECT_EQ(RvlErrorFromGorvik(GORVIK_ERR_RUNTIME_INIT), RVL_ERR_PLUGIN_LOAD);
    for (int32_t other : {GORVIK_ERR_CONNECT, GORVIK_ERR_OTHER, GORVIK_ERR_BAD_PARAMETER,
                          GORVIK_ERR_WRONG_STATE, GORVIK_ERR_CREATE})
        EXPECT_EQ(RvlErrorFromGorvik(other), RVL_ERR_CONNECT);
}

}  // namespace

namespace {

TEST(UrlUserInfo, SplitsAndRestoresOnlyForTheSameOrigin)
{
    const ravlink::UrlUserInfo split("http://admin:pa:ss@Cam.Local:8080/live/index.m3u8?a=@b");
    EXPECT_EQ(split.bare, "http://Cam.Local:8080/live/index.m3u8?a=@b");
    EXPECT_EQ(split.userInfo, "admin:pa:ss");
    EXPECT_EQ(split.origin, "http://cam.local:8080");

    const struct {
        const char* url;
        const char* restored;
    } cases[] = {
        {"http://Cam.Local:8080/live/seg0.ts", "http://admin:pa:ss@Cam.Local:8080/live/seg0.ts"},
        {"HTTP://cam.local:8080/key", "HTTP://admin:pa:ss@cam.local:8080/key"},
        {"http://cam.local:8080", "http://admin:pa:ss@cam.local:8080"},
        {"http://cdn.example/seg0.ts", "http://cdn.example/seg0.ts"},  // another server
        {"http://cam.local/seg0.ts", "http://cam.local/seg0.ts"},      // another port
        {"https://cam.local:8080/seg0.ts", "https://cam.local:8080/seg0.ts"},
        {"http://other:x@cam.local:8080/s", "http://other:x@cam.local:8080/s"},
        {"/live/seg0.ts", "/live/seg0.ts"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(split.Restore(c.url), c.restored) << c.url;
}

TEST(UrlUserInfo, UrlsWithoutUserInformationStayAsTheyAre)
{
    for (const char* url : {"http://cam/live@2/index.m3u8", "http://cam:80/a?b=c@d", "http://",
                            "rtsp", "http://@cam/x"}) {
        const ravlink::UrlUserInfo split(url);
        EXPECT_TRUE(split.userInfo.empty()) << url;
        EXPECT_EQ(split.Restore(split.bare), split.bare) << url;
    }
    EXPECT_EQ(ravlink::UrlUserInfo("http://@cam/x").bare, "http://cam/x");
}

}  // namespace
