// One server of three protocols on free loopback ports for each test, destroyed after it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "FreePort.h"
#include "Ravhost.h"
#include "RavhostTestKit.h"

namespace ravhosttest {

class RavhostServerTest : public ::testing::Test {
protected:
    // The most connections each listener admits.
    static constexpr int kMaxConnections = 500;

    // A port found free can be taken by a test running beside this one before the server binds
    // it: the server is started again on other ports a few times.
    void SetUp() override
    {
        int started = RVH_OK - 1;
        for (int attempt = 0; attempt < 5 && started != RVH_OK; ++attempt) {
            m_config = RvhServerConfig{};
            m_config.httpPort = testenv::FreeTcpPort();
            m_config.rtspPort = testenv::FreeTcpPort();
            m_config.rtmpPort = testenv::FreeTcpPort();
            ASSERT_EQ(RVH_OK,
                      RVH_Create(RVH_PUBLISH_HLS | RVH_PUBLISH_RTSP | RVH_PUBLISH_RTMP, m_config));
            started = RVH_Start(kMaxConnections);
            if (started != RVH_OK) {
                RVH_Stop();
                RVH_Destroy();
            }
        }
        ASSERT_EQ(RVH_OK, started);
    }
    void TearDown() override
    {
        RVH_Stop();
        RVH_Destroy();
    }

    std::string RtmpUrl(const std::string& name) const
    {
        return "rtmp://127.0.0.1:" + std::to_string(m_config.rtmpPort) + "/" + name;
    }
    std::string RtspUrl(const std::string& path) const
    {
        return "rtsp://127.0.0.1:" + std::to_string(m_config.rtspPort) + "/" + path;
    }
    std::string HlsUrl(const std::string& name) const
    {
        return "http://127.0.0.1:" + std::to_string(m_config.httpPort) + "/" + name + ".m3u8";
    }

    RvhServerConfig m_config{};
};

}  // namespace ravhosttest
