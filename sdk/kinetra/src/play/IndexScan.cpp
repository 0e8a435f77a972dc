#include "play/IndexScan.h"

#include <algorithm>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

#include "media/nal/NalSyntax.h"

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

IndexScan::IndexScan(AVCodecID codec, AVRational timeBase, double frameRate)
    : m_codec(codec), m_timeBase(timeBase), m_frameRate(frameRate), m_span(frameRate)
{
}

void IndexScan::Add(const AVPacket& packet)
{
    const bool key = (packet.flags & AV_PKT_FLAG_KEY) != 0;
    if (m_waitKey && !key) {
        return;
    }
    m_waitKey = false;
    Totals& t = m_totals;
    if (key && packet.pos >= 0) {
        m_restart = {packet.pos, t, m_groups.size(), m_stamps.size(), m_span};
    }
    if (packet.pos >= 0 && (key || t.count == 0)) {
        t.anchorPos = packet.pos;
        t.keysSinceAnchor = 0;
    }
    if (key || t.count == 0) {
        m_groups.push_back({t.count, packet.pts, t.anchorPos, t.keysSinceAnchor, t.keys, key});
    } else if (IsLeading(packet, m_groups.back(), m_codec)) {
        // Shown before its key picture: the group's shown pictures start one later.
        ++m_groups.back().first;
    }
    if (key) {
        ++t.keysSinceAnchor;
        ++t.keys;
    }
    if (packet.pts != AV_NOPTS_VALUE) {
        m_stamps.push_back(packet.pts);
    }
    // The span places the pictures in decoding order by their decoding stamps, as the converter
    // does: a picture without one goes on at the pace of those before it.
    if (packet.dts != AV_NOPTS_VALUE) {
        const AVRational ticks{1, 90000};
        m_span.Add(av_rescale_q(packet.dts, m_timeBase, ticks),
                   packet.pts != AV_NOPTS_VALUE ? av_rescale_q(packet.pts, m_timeBase, ticks)
                                                : PictureSpan::kNoStamp,
                   packet.duration > 0 ? av_rescale_q(packet.duration, m_timeBase, ticks) : 0);
    } else {
        m_span.AddUnstamped();
    }
    ++t.count;
}

void IndexScan::Rewind()
{
    m_totals = m_restart.totals;
    m_groups.resize(m_restart.groups);
    m_stamps.resize(m_restart.stamps);
    m_span = m_restart.span;
    m_waitKey = true;
}

std::shared_ptr<const FrameIndex> IndexScan::Build(int64_t startPts) const
{
    PictureTimeline times = TimelineOf(m_stamps, m_totals.count, m_groups, m_span.Jumped(),
                                       m_timeBase, startPts, m_frameRate);
    return std::make_shared<const FrameIndex>(m_totals.count, m_groups, m_span.LengthMs(),
                                              m_span.Jumped(), std::move(times));
}

}  // namespace kinetra
