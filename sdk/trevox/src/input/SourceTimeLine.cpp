#include "input/SourceTimeLine.h"

#include <utility>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/error.h>
#include <libavutil/mathematics.h>
}

namespace trevox {
namespace {

constexpr AVRational k90k{1, 90000};
// The most sound packets that wait for a picture: more than a second of sound at any frame
// length, past the furthest a file interleaves the kinds. A source without pictures to come
// places them as they are.
constexpr std::size_t kMostHeld = 64;

int64_t To90k(int64_t stamp, AVRational timeBase)
{
    return stamp == AV_NOPTS_VALUE ? media::StampRuns::kNoTime
                                   : av_rescale_q(stamp, timeBase, k90k);
}

}  // namespace

SourceTimeLine::~SourceTimeLine()
{
    for (AVPacket*& held : m_held)
        av_packet_free(&held);
    av_packet_free(&m_lastSound);
}

int SourceTimeLine::Next(AVPacket* packet, bool& video, const Reader& read, AVRational videoBase,
                         AVRational audioBase)
{
    for (;;) {
        if (m_releasing && !m_held.empty()) {
            av_packet_move_ref(packet, m_held.front());
            av_packet_free(&m_held.front());
            m_held.pop_front();
            video = false;
            if (PassSound(packet, Place(false, *packet, audioBase)))
                return 0;
            continue;
        }
        m_releasing = false;
        const int result = read(packet, video);
        if (result != 0) {
            if (!m_held.empty()) {
                // No picture came: the sound goes where it can.
                m_releasing = true;
                continue;
            }
            // The sound held back goes out at the end; a failed read is told at once.
            if (m_lastSound == nullptr || result != AVERROR_EOF)
                return result;
            av_packet_move_ref(packet, m_lastSound);
            av_packet_free(&m_lastSound);
            video = false;
            return 0;
        }
        if (!video && Waits(*packet, audioBase)) {
            AVPacket* held = av_packet_alloc();
            if (held != nullptr) {
                av_packet_move_ref(held, packet);
                m_held.push_back(held);
                m_releasing = m_held.size() >= kMostHeld;
                continue;
            }
        }
        const int64_t at = Place(video, *packet, video ? videoBase : audioBase);
        m_releasing = video && !m_held.empty();
        if (video || PassSound(packet, at))
            return 0;
    }
}

bool SourceTimeLine::PassSound(AVPacket* packet, int64_t at)
{
    // Sound held back that begins after this packet closed the last recording: its padding
    // would play over the sound that begins here, which keeps its stamps and its own priming
    // (the decoder needs that frame to decode the ones after it).
    if (m_lastSound != nullptr && at < m_lastAt)
        av_packet_free(&m_lastSound);
    const bool passing = m_lastSound != nullptr;
    if (!passing) {
        m_lastSound = av_packet_alloc();
        if (m_lastSound == nullptr)
            return true;  // nothing to hold it in: it goes on as it is
    }
    std::swap(*packet, *m_lastSound);
    m_lastAt = at;
    return passing;
}

bool SourceTimeLine::Waits(const AVPacket& packet, AVRational timeBase) const
{
    // Sound read after sound that waits waits too, so that it keeps its order.
    return !m_held.empty() || m_runs.Guesses(media::StampRuns::kAudio, To90k(packet.dts, timeBase));
}

int64_t SourceTimeLine::Place(bool video, AVPacket& packet, AVRational timeBase)
{
    const media::StampRuns::Kind kind = video ? media::StampRuns::kVideo : media::StampRuns::kAudio;
    const int64_t length = packet.duration > 0 ? To90k(packet.duration, timeBase) : 0;
    int64_t dts = To90k(packet.dts, timeBase);
    int64_t pts = To90k(packet.pts, timeBase);
    if (packet.dts != AV_NOPTS_VALUE) {
        const int64_t read = dts;
        m_runs.Place(kind, dts, pts, length);
        m_runs.Present(kind, pts);
        m_shift[kind] = dts - read;
    } else {
        // It still takes its place in its kind's pace, where the next stamped frame is expected.
        pts = media::StampRuns::kNoTime;
        m_runs.Place(kind, dts, pts, length);
    }
    const int64_t shift = av_rescale_q(m_shift[kind], k90k, timeBase);
    if (packet.dts != AV_NOPTS_VALUE) {
        packet.dts += shift;
    }
    if (packet.pts != AV_NOPTS_VALUE) {
        packet.pts += shift;
    }
    return dts;
}

}  // namespace trevox
