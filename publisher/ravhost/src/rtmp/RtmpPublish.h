// One RTMP publish point: the tag maker of its stream and its registration on the RTMP server.
// Its calls may come from several threads (input, stop, destroy); one lock orders them.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "rtmp/FlvTagMaker.h"
#include "rtmp/RtmpServer.h"

namespace ravhost {

class RtmpPublish {
public:
    RtmpPublish(RtmpServer& server, std::shared_ptr<RtmpServer::Stream> stream);
    ~RtmpPublish();

    void Start();
    // AAC: the stream's AudioSpecificConfig (all zero: unknown), for its raw frames.
    void SetAudioConfig(const std::vector<uint8_t>& config);
    // Players are told the stream ended; a later Start publishes again.
    void Stop();
    // False for bytes that are not an RTP packet of the stream, or when not started.
    bool Input(const uint8_t* data, std::size_t size);

private:
    RtmpServer& m_server;
    std::shared_ptr<RtmpServer::Stream> m_stream;
    std::mutex m_lock;
    std::unique_ptr<FlvTagMaker> m_maker;  // while started
    std::vector<uint8_t> m_audioConfig;
};

}  // namespace ravhost
