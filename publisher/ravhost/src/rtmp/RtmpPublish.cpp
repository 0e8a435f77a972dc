/*
 * Turns the RTP packets of one publish point into FLV tags and hands them to the server for the
 * stream's players. The tag maker exists from start to stop, and input is refused without it. The
 * audio configuration is kept beside it, so it may come before the start and outlasts a stop.
 */
#include "rtmp/RtmpPublish.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace ravhost {

RtmpPublish::RtmpPublish(RtmpServer& server, std::shared_ptr<RtmpServer::Stream> stream)
    : m_server(server), m_stream(std::move(stream))
{
}

RtmpPublish::~RtmpPublish()
{
    m_server.RemoveStream(m_stream);
}

void RtmpPublish::Start()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_maker != nullptr)
        return;
    m_maker = std::make_unique<FlvTagMaker>(m_stream->header);
    m_maker->SetAudioConfig(m_audioConfig);
    m_stream->live = true;
}

void RtmpPublish::SetAudioConfig(const std::vector<uint8_t>& config)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const bool known = std::any_of(config.begin(), config.end(), [](uint8_t b) { return b != 0; });
    m_audioConfig = known ? config : std::vector<uint8_t>();
    if (m_maker != nullptr)
        m_maker->SetAudioConfig(m_audioConfig);
}

void RtmpPublish::Stop()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_maker != nullptr) {
        // Tags the maker still holds go out before EndStream: both are posted to the server's loop
        // in this order, and a player marked closing takes no more tags.
        std::vector<FlvTag> last;
        m_maker->Flush(last);
        if (!last.empty())
            m_server.Broadcast(m_stream, std::move(last));
    }
    m_maker.reset();
    m_stream->live = false;
    m_server.EndStream(m_stream);
}

bool RtmpPublish::Input(const uint8_t* data, std::size_t size)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_maker == nullptr)
        return false;
    std::vector<FlvTag> tags;
    const bool taken = m_maker->Feed(data, size, tags);
    if (!tags.empty())
        m_server.Broadcast(m_stream, std::move(tags));
    return taken;
}

}  // namespace ravhost
