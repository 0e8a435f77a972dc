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

    void SetUp() override
    {
        m_config = RvhServerConfig{};
        m_config.httpPort = testenv::FreeTcpPort();
        m_config.rtspPort = testenv::FreeTcpPort();
        m_config.rtmpPort = testenv::FreeTcpPort();
        ASSERT_EQ(RVH_OK,
                  RVH_Create(RVH_PUBLISH_HLS | RVH_PUBLISH_RTSP | RVH_PUBLISH_RTMP, m_config));
        ASSERT_EQ(RVH_OK, RVH_Start(kMaxConnections));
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
