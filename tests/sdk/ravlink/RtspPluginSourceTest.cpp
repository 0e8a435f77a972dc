// The RTSP path of the stream-client layer against a stand-in plug-in: loading, the parameter
// block, result codes, the bound of the open, silence, and no callback after close.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "CallbackGate.h"
#include "Ravlink.h"
#include "StreamRecorder.h"
#include "TestEnv.h"
#include "rtsp/RtspPluginSource.h"

using namespace std::chrono_literals;
using ravlink::CallbackGate;
using ravlink::RtspPluginSource;
using ravlink::SessionSettings;
using testhttp::StreamRecorder;

namespace {

constexpr int32_t kId = 7;

std::string FakePlugin()
{
    return testenv::BinDir() + "/libfake_gorvik.so";
}

struct Counts {
    int inits = 0;
    int uninits = 0;
    int destroys = 0;
};

Counts PluginCounts()
{
    Counts counts;
    void* handle = dlopen(FakePlugin().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return counts;
    auto* read = reinterpret_cast<void (*)(int*, int*, int*)>(dlsym(handle, "FakeGorvik_Counts"));
    read(&counts.inits, &counts.uninits, &counts.destroys);
    dlclose(handle);
    return counts;
}

bool WaitForDestroys(int count)
{
    for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(10ms)) {
        if (PluginCounts().destroys >= count)
            return true;
    }
    return false;
}

// The stand-in's URL for `behaviour`: the plug-in never connects to it.
std::string Url(const std::string& behaviour)
{
    return "rtsp://127.0.0.1:554/" + behaviour;
}

class RtspPluginSourceTest : public testing::Test {
protected:
    // A source on the camera's "rtsp://127.0.0.1:<port>/<behaviour>" of the stand-in, with the
    // recorder's callbacks.
    std::shared_ptr<RtspPluginSource> Make(const std::string& behaviour,
                                           const std::string& plugin = FakePlugin())
    {
        m_gate->SetDataCallback(&StreamRecorder::OnData, &m_recorder);
        m_gate->SetMsgCallback(&StreamRecorder::OnMessage, &m_recorder);
        return std::make_shared<RtspPluginSource>(kId, Url(behaviour), m_gate, plugin);
    }

    // As the session does: the gate first, then the source.
    void Close(RtspPluginSource& source)
    {
        m_gate->Close();
        source.Close();
        m_recorder.MarkClosed();
    }

    std::shared_ptr<CallbackGate> m_gate = std::make_shared<CallbackGate>(kId);
    StreamRecorder m_recorder;
    SessionSettings m_settings;
};

TEST_F(RtspPluginSourceTest, DeliversSdpThenPacketsAndStopsOnClose)
{
    m_settings.openTimeoutMs = 2000;
    m_settings.transmitMode = TRANSMIT_HTTP;
    m_settings.transmitPort = 8080;
    const Counts before = PluginCounts();
    auto source = Make("ok");
    ASSERT_EQ(source->Open(m_settings), RVL_OK);
    ASSERT_TRUE(
        m_recorder.WaitUntil([](const StreamRecorder& r) { return r.kinds.size() > 20; }, 5s));
    Close(*source);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(m_recorder.LateCalls(), 0);

    EXPECT_EQ(m_recorder.kinds[0], RVL_DATA_SDP);
    EXPECT_NE(m_recorder.kinds.end(),
              std::find(m_recorder.kinds.begin(), m_recorder.kinds.end(), RVL_DATA_VIDEO));
    EXPECT_NE(m_recorder.kinds.end(),
              std::find(m_recorder.kinds.begin(), m_recorder.kinds.end(), RVL_DATA_AUDIO));
    for (int32_t id : m_recorder.ids)
        EXPECT_EQ(id, kId);
    const Counts after = PluginCounts();
    EXPECT_EQ(after.destroys, before.destroys + 1);
    source.reset();
    const Counts released = PluginCounts();
    EXPECT_EQ(released.inits, released.uninits) << "the plug-in stays initialised without users";
}

TEST_F(RtspPluginSourceTest, PassesModeTunnelPortAndTimeout)
{
    m_settings.openTimeoutMs = 1234;
    m_settings.transmitMode = TRANSMIT_HTTP;
    m_settings.transmitPort = 8080;
    auto source = Make("quiet");
    ASSERT_EQ(source->Open(m_settings), RVL_OK);
    Close(*source);
    ASSERT_EQ(m_recorder.kinds, std::vector<int32_t>{RVL_DATA_SDP});
    EXPECT_NE(m_recorder.sdp.find("mode=2 tunnel=8080 timeout=1234"), std::string::npos)
        << m_recorder.sdp;
}

TEST_F(RtspPluginSourceTest, EndOfStreamIsReportedOnce)
{
    m_settings.silenceLimitMs = 200;
    auto source = Make("end");
    ASSERT_EQ(source->Open(m_settings), RVL_OK);
    ASSERT_TRUE(
        m_recorder.WaitUntil([](const StreamRecorder& r) { return !r.messages.empty(); }, 5s));
    std::this_thread::sleep_for(400ms);  // past the silence limit
    Close(*source);
    EXPECT_EQ(m_recorder.messages, std::vector<int32_t>{RVL_MSG_STREAM_END});
}

// The plug-in says why its session ended: a connection that closed under a running session is a
// lost stream, whether or not the camera still takes connections; every other end is the one the
// camera announced, also from a plug-in that gives no reason.
TEST_F(RtspPluginSourceTest, EndMessageFollowsThePluginsReason)
{
    const struct {
        const char* behaviour;
        int32_t expected;
    } cases[] = {
        {"end", RVL_MSG_STREAM_END},
        {"unsaid", RVL_MSG_STREAM_END},
        {"dropped", STREAM_CLOSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        StreamRecorder recorder;
        auto gate = std::make_shared<CallbackGate>(kId);
        gate->SetMsgCallback(&StreamRecorder::OnMessage, &recorder);
        auto source = std::make_shared<RtspPluginSource>(kId, Url(c.behaviour), gate, FakePlugin());
        ASSERT_EQ(source->Open(m_settings), RVL_OK);
        ASSERT_TRUE(
            recorder.WaitUntil([](const StreamRecorder& r) { return !r.messages.empty(); }, 5s));
        gate->Close();
        source->Close();
        EXPECT_EQ(recorder.messages, std::vector<int32_t>{c.expected});
    }
}

TEST_F(RtspPluginSourceTest, SilenceGivesMessageTwo)
{
    m_settings.silenceLimitMs = 300;
    auto source = Make("quiet");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(source->Open(m_settings), RVL_OK);
    ASSERT_TRUE(
        m_recorder.WaitUntil([](const StreamRecorder& r) { return !r.messages.empty(); }, 5s));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
    Close(*source);
    EXPECT_EQ(m_recorder.messages, std::vector<int32_t>{STREAM_CLOSE});
}

TEST_F(RtspPluginSourceTest, OpenFailuresGiveTheirCodes)
{
    const struct {
        const char* behaviour;
        std::string plugin;
        int32_t expected;
    } cases[] = {
        {"auth", FakePlugin(), RVL_ERR_AUTHENTICATION},
        {"ok", testenv::BinDir() + "/libno_such_plugin.so", RVL_ERR_PLUGIN_LOAD},
        {"ok", testenv::BinDir() + "/libfake_gorvik_incomplete.so", RVL_ERR_PLUGIN_LOAD},
    };
    for (const auto& c : cases) {
        auto source = Make(c.behaviour, c.plugin);
        EXPECT_EQ(source->Open(m_settings), c.expected) << c.plugin << " " << c.behaviour;
        source->Close();
    }
}

TEST_F(RtspPluginSourceTest, SlowOpenIsBoundedAndCleanedUpLater)
{
    m_settings.openTimeoutMs = 300;
    const Counts before = PluginCounts();
    auto source = Make("slow");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(source->Open(m_settings), RVL_ERR_TIMEOUT);
    // Well before the plug-in's open ends, with room for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2300ms);
    Close(*source);
    source.reset();
    // The plug-in's open ends later; its stream is then closed and destroyed, and nothing it
    // delivered reaches the host.
    EXPECT_TRUE(WaitForDestroys(before.destroys + 1));
    EXPECT_TRUE(m_recorder.kinds.empty());
}

TEST_F(RtspPluginSourceTest, CloseFromInsideTheDataCallback)
{
    const Counts before = PluginCounts();
    auto source = Make("ok");
    // The close comes once Open has returned: a close while Open still waits ends the open as a
    // failure, which is another case.
    std::atomic<bool> opened{false};
    std::atomic<bool> closed{false};
    m_recorder.onEachData = [&](int32_t) {
        if (opened && m_recorder.kinds.size() > 5 && !closed.exchange(true))
            Close(*source);
    };
    ASSERT_EQ(source->Open(m_settings), RVL_OK);
    opened = true;
    EXPECT_TRUE(WaitForDestroys(before.destroys + 1));
    EXPECT_EQ(m_recorder.LateCalls(), 0);
}

}  // namespace
