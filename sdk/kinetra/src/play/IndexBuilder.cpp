#include "play/IndexBuilder.h"

#include <vector>

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
}

#include "input/Demuxer.h"
#include "input/FileByteSource.h"

namespace kinetra {

IndexBuilder::IndexBuilder(std::string path, int64_t startOffset, std::string formatName,
                           std::function<void()> done)
    : m_path(std::move(path)),
      m_startOffset(startOffset),
      m_formatName(std::move(formatName)),
      m_done(std::move(done))
{
}

void IndexBuilder::Start()
{
    m_thread = std::thread(&IndexBuilder::Run, this);
}

IndexBuilder::~IndexBuilder()
{
    Cancel();
}

void IndexBuilder::Cancel()
{
    m_cancel = true;
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) {
        m_thread.join();
    }
}

std::shared_ptr<const FrameIndex> IndexBuilder::Index() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_index;
}

bool IndexBuilder::IsWorkerThread() const
{
    return m_thread.get_id() == std::this_thread::get_id();
}

void IndexBuilder::Run()
{
    std::shared_ptr<ByteSource> source = FileByteSource::Open(m_path, m_startOffset);
    uint32_t error = 0;
    std::unique_ptr<Demuxer> demuxer =
        source ? Demuxer::Open(source, m_formatName, false, error) : nullptr;
    if (!demuxer || demuxer->VideoStream() == nullptr) {
        return;
    }
    const int videoIndex = demuxer->VideoStream()->index;
    std::vector<FrameIndex::Group> groups;
    uint32_t count = 0;
    int64_t lastPos = -1;  // the last byte position a packet carried
    uint32_t keysSincePos = 0;
    uint32_t keys = 0;
    AVPacket* packet = av_packet_alloc();
    while (!m_cancel && demuxer->ReadPacket(packet)) {
        if (packet->stream_index == videoIndex) {
            if (packet->pos >= 0) {
                lastPos = packet->pos;
                keysSincePos = 0;
            }
            const bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
            if (key || count == 0) {
                groups.push_back({count, packet->pts, lastPos, keysSincePos, keys, key});
            }
            if (key) {
                ++keysSincePos;
                ++keys;
            }
            ++count;
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    if (m_cancel) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_index = std::make_shared<const FrameIndex>(count, std::move(groups));
    }
    m_done();
}

}  // namespace kinetra
