#include "play/IndexBuilder.h"

#include <algorithm>
#include <vector>

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
}

#include "input/Demuxer.h"
#include "input/FileByteSource.h"
#include "media/nal/NalSyntax.h"
#include "play/PictureSpan.h"

namespace kinetra {

namespace {

// H.265 7.4.2.2: the NAL unit types of pictures that may refer to the group before their key
// picture.
constexpr int kHevcRaslN = 8;
constexpr int kHevcRaslR = 9;
constexpr int kHevcFirstNonVcl = 32;

// An open group's leading pictures follow its key picture in decoding order but are shown before
// it, with the pictures of the group before: a decoder that starts at the key picture drops them,
// so the first picture it gives is the key picture itself. An H.265 stream names them by their
// NAL unit type (program streams leave most pictures without a time stamp); elsewhere a time
// stamp before the key picture's tells.
bool IsLeading(const AVPacket& packet, const FrameIndex::Group& group, AVCodecID codec)
{
    if (!group.key) {
        return false;
    }
    if (codec == AV_CODEC_ID_HEVC &&
        media::IsAnnexB(packet.data, static_cast<std::size_t>(packet.size))) {
        for (const media::NalSpan& nal :
             media::SplitAnnexB(packet.data, static_cast<std::size_t>(packet.size))) {
            const int type = (nal.data[0] >> 1) & 0x3f;
            if (type < kHevcFirstNonVcl) {
                return type == kHevcRaslN || type == kHevcRaslR;
            }
        }
        return false;
    }
    return group.keyPts != AV_NOPTS_VALUE && packet.pts != AV_NOPTS_VALUE &&
           packet.pts < group.keyPts;
}

// The knots of the pictures' times. When every picture has a stamp, the stamps in rising order are
// the pictures in showing order, whatever order they are decoded in; otherwise the stamped key
// pictures, with the pictures between them spread evenly. Where the stamps jump their order no
// longer follows the pictures', and the frame rate serves as before.
PictureTimeline TimelineOf(std::vector<int64_t> stamps, uint32_t count,
                           const std::vector<FrameIndex::Group>& groups, bool jumped,
                           AVRational timeBase, int64_t startPts, double frameRate)
{
    std::vector<PictureTimeline::Knot> knots;
    if (!jumped && stamps.size() == count) {
        std::sort(stamps.begin(), stamps.end());
        for (uint32_t number = 0; number < count; ++number) {
            knots.push_back({number, stamps[number]});
        }
    } else if (!jumped) {
        for (const FrameIndex::Group& group : groups) {
            const bool rising = knots.empty() || (group.keyPts > knots.back().pts &&
                                                  group.first > knots.back().number);
            if (group.key && group.keyPts != AV_NOPTS_VALUE && rising) {
                knots.push_back({group.first, group.keyPts});
            }
        }
    }
    return PictureTimeline(PictureTimeline::Thin(knots), timeBase, startPts, frameRate);
}

}  // namespace

IndexBuilder::IndexBuilder(std::string path, int64_t startOffset, std::string formatName,
                           VideoProbe probe, std::function<void()> done)
    : m_path(std::move(path)),
      m_startOffset(startOffset),
      m_formatName(std::move(formatName)),
      m_probe(std::move(probe)),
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
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cancel = true;
    }
    m_released.notify_all();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) {
        m_thread.join();
    }
}

void IndexBuilder::Hold()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_holds;
}

void IndexBuilder::Release()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_holds;
    }
    m_released.notify_all();
}

bool IndexBuilder::WaitWhileHeld()
{
    if (m_holds.load() > 0) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_released.wait(lock, [this] { return m_cancel || m_holds.load() <= 0; });
    }
    return !m_cancel;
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
    if (!WaitWhileHeld()) {
        return;
    }
    std::shared_ptr<ByteSource> source = FileByteSource::Open(m_path, m_startOffset);
    uint32_t error = 0;
    std::unique_ptr<Demuxer> demuxer =
        source ? Demuxer::OpenVideo(source, m_formatName, m_probe, error) : nullptr;
    if (!demuxer || demuxer->VideoStream() == nullptr) {
        return;
    }
    const int videoIndex = demuxer->VideoStream()->index;
    const AVCodecID codec = demuxer->VideoStream()->codecpar->codec_id;
    const AVRational timeBase = demuxer->VideoStream()->time_base;
    PictureSpan span(m_probe.frameRate);
    std::vector<FrameIndex::Group> groups;
    std::vector<int64_t> stamps;
    uint32_t count = 0;
    // Where a seek by byte starts for the pictures from here on: the position of the first picture
    // or of the last key picture that carried one. A position inside a picture would not do: after
    // a seek there, the parser hands the rest of that picture on as a picture of its own, which
    // some parsers mark as a key picture, and the count of key pictures to pass over goes wrong.
    int64_t anchorPos = -1;
    uint32_t keysSinceAnchor = 0;
    uint32_t keys = 0;
    AVPacket* packet = av_packet_alloc();
    while (WaitWhileHeld() && demuxer->ReadPacket(packet)) {
        if (packet->stream_index == videoIndex) {
            const bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
            if (packet->pos >= 0 && (key || count == 0)) {
                anchorPos = packet->pos;
                keysSinceAnchor = 0;
            }
            if (key || count == 0) {
                groups.push_back({count, packet->pts, anchorPos, keysSinceAnchor, keys, key});
            } else if (IsLeading(*packet, groups.back(), codec)) {
                // Shown before its key picture: the group's shown pictures start one later.
                ++groups.back().first;
            }
            if (key) {
                ++keysSinceAnchor;
                ++keys;
            }
            if (packet->pts != AV_NOPTS_VALUE) {
                stamps.push_back(packet->pts);
                span.Add(av_rescale_q(packet->pts, timeBase, AVRational{1, 1000}));
            } else {
                span.AddUnstamped();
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
        PictureTimeline times = TimelineOf(std::move(stamps), count, groups, span.Jumped(),
                                           timeBase, demuxer->StartPts(), m_probe.frameRate);
        m_index = std::make_shared<const FrameIndex>(count, std::move(groups), span.LengthMs(),
                                                     span.Jumped(), std::move(times));
    }
    m_done();
}

}  // namespace kinetra
