#include "play/PictureSource.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <ctime>
#include <limits>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "decode/CleanStart.h"
#include "input/Demuxer.h"
#include "media/rec/WallClock.h"
#include "port/PortSettings.h"

namespace kinetra {
namespace {

// Pictures kept while playing forward: the shown one and the one after it. A grid of windows
// playing on would otherwise hold a step-back cache each that nobody uses; the first step back
// decodes its group once and fills the cache from there.
constexpr size_t kPlayingRecentPictures = 2;
// Pictures before its target that the first decode of a group keeps, about a second at 25 a
// second: a first step back then costs little more than decoding its pictures, where keeping all
// the budget allows costs a copy each of a hundred pictures and more. The steps that pass them
// go on through the group, and its next decode keeps all the budget allows.
constexpr size_t kFirstDecodeKeeps = 25;
// Attempts to land on a target picture, each starting one key picture earlier.
constexpr int kSeekAttempts = 3;
// Without an index: how far before the target the second attempt starts, and how many times that
// distance doubles (2 s to 64 s).
constexpr int64_t kUnindexedSeekBackMs = 2000;
constexpr int kUnindexedSeekAttempts = 6;

}  // namespace

PictureSource::PictureSource(std::shared_ptr<Demuxer> demuxer, IndexGetter index, bool hardware,
                             AudioSink audio, EngineFallback fallback,
                             std::shared_ptr<const PortSettings> settings,
                             RecordingExtensions::Events extensionEvents, StepBackBudget& kept,
                             DecoderShare& share)
    : m_demuxer(std::move(demuxer)),
      m_index(std::move(index)),
      m_hardware(hardware),
      m_audioSink(std::move(audio)),
      m_fallback(std::move(fallback)),
      m_settings(std::move(settings)),
      m_extensionEvents(std::move(extensionEvents)),
      m_share(share),
      m_recent(kept)
{
}

PictureSource::~PictureSource()
{
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
}

bool PictureSource::Open()
{
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    if (m_packet == nullptr || m_frame == nullptr) {
        return false;
    }
    m_frameRate = m_demuxer->FrameRate();
    m_startPts = m_demuxer->StartPts();
    m_startRecorderMs = StartRecorderMs(m_demuxer->CreationTimeUs());
    if (m_demuxer->AudioStream() != nullptr) {
        m_audio = AudioDecoder::Open(m_demuxer->AudioStream());
    }
    if (m_demuxer->VideoStream() == nullptr) {
        return true;
    }
    std::optional<media::NalCodec> nalCodec;
    const AVCodecID codec = m_demuxer->VideoStream()->codecpar->codec_id;
    if (codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_HEVC) {
        nalCodec = codec == AV_CODEC_ID_H264 ? media::NalCodec::H264 : media::NalCodec::H265;
    }
    m_extensions = std::make_unique<RecordingExtensions>(nalCodec, m_settings, m_extensionEvents);
    m_times.emplace(nalCodec, m_demuxer->VideoStream()->time_base, m_frameRate);
    // Decoding starts at the file's first key picture, at the start: a container without
    // presentation times (AVI) leaves the decoder nothing but decoding times, which B pictures
    // put out of the order the pictures are shown in, so the pictures are placed by their counts
    // from there. A stream whose first key picture comes later than its first pictures keeps its
    // own times: placing that key picture at the start would put every picture after it back.
    m_times->StartAt(m_startPts);
    m_seat = m_share.Take();
    const AVStream* stream = m_demuxer->VideoStream();
    m_video =
        VideoDecoder::Open(*stream->codecpar, stream->time_base, m_hardware, m_share.Threads());
    return m_video != nullptr;
}

int64_t PictureSource::StampMsOf(int64_t pts) const
{
    const AVStream* stream =
        m_demuxer->VideoStream() != nullptr ? m_demuxer->VideoStream() : m_demuxer->AudioStream();
    return av_rescale_q(pts - m_startPts, stream->time_base, AVRational{1, 1000});
}

PicturePtr PictureSource::Next(int64_t current)
{
    if (current >= 0) {
        if (!m_exact) {
            // Forward play serves no step back: what was kept for them goes as it is passed.
            m_recent.DropBefore(static_cast<uint32_t>(current));
            m_keptGroup = -1;
        }
        if (PicturePtr kept = m_recent.Find(static_cast<uint32_t>(current + 1))) {
            return kept;
        }
        // A gap between the shown picture and the decoder's position (pictures evicted after a
        // long step back, or B pictures dropped in fast play before a step): decode from the key
        // picture again.
        const bool unknownNext = m_nextNumber < 0 && m_exact;
        if ((unknownNext || (m_nextNumber >= 0 && current + 1 != m_nextNumber)) && m_index &&
            m_index()) {
            return DecodeRange(static_cast<uint32_t>(current + 1));
        }
    }
    PicturePtr next = DecodeNext();
    if (!next && current >= 0 && m_index) {
        // The end of the data read, but a file still being written has gained pictures since.
        const std::shared_ptr<const FrameIndex> index = m_index();
        if (index && current + 1 < int64_t{index->Count()}) {
            return DecodeRange(static_cast<uint32_t>(current + 1));
        }
    }
    return next;
}

PicturePtr PictureSource::Previous(int64_t current)
{
    if (current <= 0) {
        return nullptr;
    }
    const auto number = static_cast<uint32_t>(current - 1);
    if (PicturePtr kept = m_recent.Find(number)) {
        return kept;
    }
    return DecodeTo(number);
}

PicturePtr PictureSource::SeekToNumber(uint32_t number)
{
    if (PicturePtr kept = m_recent.Find(number)) {
        return kept;
    }
    return Land([&] { return DecodeTo(number); });
}

PicturePtr PictureSource::DecodeTo(uint32_t number)
{
    if (m_index && m_index()) {
        return DecodeRange(number);
    }
    if (m_demuxer->VideoStream() == nullptr) {
        return nullptr;
    }
    return DecodeToPts(PtsOfNumber(number));
}

PicturePtr PictureSource::Land(const std::function<PicturePtr()>& decode)
{
    m_passing = true;
    PicturePtr picture = decode();
    m_passing = false;
    // Steps back from where a seek lands start anew.
    m_keptGroup = -1;
    return picture && !m_guessedPlace ? Remember(picture) : picture;
}

PicturePtr PictureSource::SeekToMs(int64_t ms)
{
    const AVStream* stream = m_demuxer->VideoStream();
    if (stream == nullptr) {
        return nullptr;
    }
    const std::shared_ptr<const FrameIndex> index = m_index ? m_index() : nullptr;
    if (index && index->Count() > 0) {
        // The index's own stamps name the picture shown at that time, at any frame rate.
        return SeekToNumber(std::min(index->Times().NumberAtMs(ms), index->Count() - 1));
    }
    return Land([&] {
        return DecodeToPts(m_startPts + av_rescale_q(ms, AVRational{1, 1000}, stream->time_base));
    });
}

PicturePtr PictureSource::DecodeRange(uint32_t target)
{
    m_rangeTarget = target;
    PicturePtr picture = DecodeFromGroupOf(target);
    m_rangeTarget = -1;
    return picture;
}

PicturePtr PictureSource::DecodeFromGroupOf(uint32_t target)
{
    const std::shared_ptr<const FrameIndex> index = m_index();
    const FrameIndex::Group* group = index->GroupOf(target);
    if (group != nullptr) {
        // The group decoded just before, its pictures kept for steps back: they have been passed.
        const bool again = m_keptGroup == int64_t{group->first};
        m_rangeKeeps = again ? std::numeric_limits<size_t>::max() : kFirstDecodeKeeps;
        m_keptGroup = group->first;
    }
    // Each attempt starts one group earlier, for a decoder that drops the first pictures after
    // a key picture.
    for (int attempt = 0; group != nullptr && attempt < kSeekAttempts; ++attempt) {
        Reposition(*group);
        ++m_groupDecodes;
        for (PicturePtr picture = DecodeNext(); picture; picture = DecodeNext()) {
            if (GivenUp()) {
                return nullptr;
            }
            if (picture->number == target) {
                return picture;
            }
            if (picture->number > target) {
                break;
            }
        }
        group = index->GroupBefore(group->first);
    }
    return nullptr;
}

PicturePtr PictureSource::DecodeToPts(int64_t pts)
{
    const AVStream* stream = m_demuxer->VideoStream();
    // Half a picture's duration, so a time stamp a little off the grid still counts as reached.
    const int64_t slack = av_rescale_q(static_cast<int64_t>(500.0 / m_frameRate),
                                       AVRational{1, 1000}, stream->time_base);
    // A container seeked by searching its stamps (TS, PS) can land after the key picture before
    // the target and give the next key picture instead; each further attempt starts twice as far
    // back, so that even groups of twenty seconds are reached within a few tries.
    int64_t back = av_rescale_q(kUnindexedSeekBackMs, AVRational{1, 1000}, stream->time_base);
    for (int attempt = 0;; ++attempt) {
        const int64_t from = attempt == 0 ? pts : std::max(m_startPts, pts - back);
        m_demuxer->SeekVideo(from);
        ResetDecoding(AV_NOPTS_VALUE);
        m_waitKey = true;
        m_keysToSkip = 0;
        m_wantedKeyPts = AV_NOPTS_VALUE;
        m_nextNumber = -1;
        // Pictures whose place is only guessed neither end the search nor show where it landed;
        // the last of them serves only when no picture is placed at all.
        PicturePtr last;
        PicturePtr guessed;
        bool landedPast = false;
        for (PicturePtr picture = DecodeNext(); picture; picture = DecodeNext()) {
            if (GivenUp()) {
                return nullptr;
            }
            if (m_guessedPlace) {
                guessed = picture;
                continue;
            }
            if (!last && picture->pts > pts + slack && from > m_startPts &&
                attempt < kUnindexedSeekAttempts) {
                landedPast = true;
                break;
            }
            last = picture;
            if (picture->pts + slack >= pts) {
                return picture;
            }
        }
        // Nothing at all: the seek landed past the last key picture.
        const bool nothing = !last && !guessed;
        if ((!landedPast && !nothing) || from <= m_startPts || attempt >= kUnindexedSeekAttempts) {
            return last ? last : guessed;
        }
        if (attempt > 0) {
            back *= 2;
        }
    }
}

void PictureSource::Reposition(const FrameIndex::Group& group)
{
    int64_t wantedKeyPts = AV_NOPTS_VALUE;
    if (group.seekPos >= 0 && m_demuxer->SeeksByByte()) {
        m_demuxer->SeekByte(group.seekPos);
        m_keysToSkip = group.skipKeys;
    } else if (group.keyPts != AV_NOPTS_VALUE) {
        m_demuxer->SeekVideo(group.keyPts);
        m_keysToSkip = 0;
        wantedKeyPts = group.keyPts;
    } else {
        m_demuxer->Rewind();
        m_keysToSkip = group.ordinal;
    }
    // A key picture without a time stamp of its own is placed by its number.
    ResetDecoding(group.key ? PtsOfNumber(group.first) : AV_NOPTS_VALUE);
    m_waitKey = group.key;
    m_wantedKeyPts = wantedKeyPts;
    m_nextNumber = group.first;
}

void PictureSource::ResetDecoding(int64_t keyPts)
{
    if (m_nextVideo) {
        // The new decoder starts from the key picture the seek goes to instead.
        m_spare.Retire(std::exchange(m_video, std::move(m_nextVideo)));
    }
    if (m_video) {
        m_video->Flush();
    }
    if (m_audio) {
        m_audio->Flush();
    }
    if (m_extensions) {
        m_extensions->Reset();
    }
    if (m_times) {
        m_times->Restart(keyPts);
    }
    m_draining = false;
    m_keyTimes.clear();
    m_recent.Clear();
}

PicturePtr PictureSource::DecodeNext()
{
    for (;;) {
        PicturePtr picture;
        if (m_video && ReceivePicture(picture)) {
            if (picture) {
                return picture;
            }
            continue;
        }
        if (m_draining || !FeedPacket()) {
            return nullptr;
        }
    }
}

// True when the decoder produced something to look at (a picture, or a frame that had to be
// dropped); false when it needs more input or is finished.
bool PictureSource::ReceivePicture(PicturePtr& out)
{
    const int result = m_video->Receive(m_frame);
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
        if (!m_nextVideo) {
            return false;
        }
        // The old decoder has given all it held.
        m_spare.Retire(std::exchange(m_video, std::move(m_nextVideo)));
        return true;
    }
    if (result < 0) {
        if (m_video->IsHardware()) {
            FallBackToSoftware();
            return true;
        }
        ++m_decodeFailures;
        return false;
    }
    int64_t pts = m_frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) {
        pts = m_frame->pts;
    }
    std::shared_ptr<Picture> picture = m_converter.Convert(m_frame);
    av_frame_unref(m_frame);
    if (!picture) {
        ++m_decodeFailures;
        return true;
    }
    m_decodeFailures = 0;
    // Neither a time stamp nor a count: the place is a guess, after the last picture (a program
    // stream's key picture met by a seek without the index, a picture after skipped B-pictures).
    m_guessedPlace = pts == AV_NOPTS_VALUE && m_nextNumber < 0;
    if (pts == AV_NOPTS_VALUE) {
        pts = PtsOfNumber(m_nextNumber >= 0 ? m_nextNumber : m_lastNumber + 1);
    }
    picture->pts = pts;
    picture->stampMs = StampMsOf(pts);
    picture->number = NumberFor(pts);
    // A guess does not carry the count on: the next stamped picture numbers itself.
    m_nextNumber = m_skippingB || m_guessedPlace ? int64_t{-1} : int64_t{picture->number} + 1;
    m_lastNumber = picture->number;
    StampRecorderTime(*picture);
    out = m_guessedPlace ? picture : Remember(picture);
    return true;
}

bool PictureSource::FeedPacket()
{
    if (!m_demuxer->ReadPacket(m_packet)) {
        m_draining = true;
        if (m_video) {
            Fed().Send(nullptr);
        }
        return m_video != nullptr;
    }
    const AVStream* video = m_demuxer->VideoStream();
    if (video != nullptr && m_packet->stream_index == video->index) {
        SkipBPictures();
        media::RecordingMetadata metadata;
        const bool take = TakeVideoPacket(m_packet) && m_extensions->Process(m_packet, metadata);
        if (take) {
            ReadRecorderTime(m_packet, metadata);
            m_times->Stamp(m_packet);
        }
        if (take && m_video) {
            SendVideoPacket(m_packet);
        }
    } else if (m_audio && m_audioEnabled) {
        std::vector<AudioBlock> blocks;
        m_audio->Decode(m_packet,
                        m_demuxer->AudioStream()->start_time == AV_NOPTS_VALUE
                            ? 0
                            : m_demuxer->AudioStream()->start_time,
                        blocks);
        for (const AudioBlock& block : blocks) {
            m_audioSink(block);
        }
    }
    av_packet_unref(m_packet);
    return true;
}

void PictureSource::SendVideoPacket(const AVPacket* packet)
{
    if (!m_nextVideo && Rebalances()) {
        if (!m_spare.Prepared()) {
            m_spare.Prepare(*m_demuxer->VideoStream(), m_share.Threads());
        }
        if (StartsCleanAt(packet)) {
            m_nextVideo = m_spare.Take();
        }
        if (m_nextVideo) {
            m_nextVideo->SkipBPictures(m_skippingB);
            // The pictures before the key picture come first, in their order, while the new
            // decoder already works on the key picture.
            m_video->Send(nullptr);
        }
    }
    VideoDecoder& fed = Fed();
    if (fed.Send(packet) < 0) {
        if (fed.IsHardware()) {
            FallBackToSoftware();
        } else {
            ++m_decodeFailures;
        }
    }
}

bool PictureSource::Rebalances() const
{
    // A hardware decoder keeps its device; a codec without threads gains nothing.
    return !m_video->IsHardware() && m_video->Threaded() && m_share.Changed(m_video->Threads());
}

bool PictureSource::StartsCleanAt(const AVPacket* packet) const
{
    return (packet->flags & AV_PKT_FLAG_KEY) != 0 &&
           StartsClean(*m_demuxer->VideoStream()->codecpar, *packet);
}

VideoDecoder& PictureSource::Fed() const
{
    return m_nextVideo ? *m_nextVideo : *m_video;
}

// Our recordings carry the recorder time in the key pictures' metadata (docs/formats.md). Other
// media have none; their key pictures queue "unknown", and the container's start time serves.
void PictureSource::ReadRecorderTime(const AVPacket* packet,
                                     const media::RecordingMetadata& metadata)
{
    if ((packet->flags & AV_PKT_FLAG_KEY) == 0) {
        return;
    }
    int64_t recorderMs = -1;
    if (metadata.recorderTime) {
        const media::RecorderTime& t = *metadata.recorderTime;
        std::tm calendar{};
        calendar.tm_year = t.year - 1900;
        calendar.tm_mon = t.month - 1;
        calendar.tm_mday = t.day;
        calendar.tm_hour = t.hour;
        calendar.tm_min = t.minute;
        calendar.tm_sec = t.second;
        recorderMs = static_cast<int64_t>(timegm(&calendar)) * 1000 + t.millisecond;
    }
    m_keyTimes.push_back(recorderMs);
}

// A container's creation time is a moment (UTC) and is shown in local time; the recorder times of
// the pictures are calendar times without a zone, so the start is taken as its local calendar
// time. One offset serves the whole medium, so that its pictures stay evenly spaced.
int64_t PictureSource::StartRecorderMs(int64_t creationUs)
{
    if (creationUs <= 0) {
        return -1;
    }
    return media::LocalWallClockMs(creationUs / 1000);
}

void PictureSource::StampRecorderTime(Picture& picture)
{
    if (picture.keyFrame && !m_keyTimes.empty()) {
        m_markRecorderMs = m_keyTimes.front();
        m_markStampMs = picture.stampMs;
        m_keyTimes.pop_front();
    }
    if (m_markRecorderMs >= 0) {
        picture.recorderMs = m_markRecorderMs + picture.stampMs - m_markStampMs;
    } else if (m_startRecorderMs >= 0) {
        picture.recorderMs = m_startRecorderMs + picture.stampMs;
    }
}

void PictureSource::SetExact(bool exact)
{
    m_exact = exact;
    SkipBPictures();
}

void PictureSource::SkipBPictures()
{
    const bool skip = !m_exact && m_settings && m_settings->Display().throwBFrames > 0;
    if (skip == m_skippingB || !m_video) {
        return;
    }
    m_skippingB = skip;
    m_video->SkipBPictures(skip);
    if (m_nextVideo) {
        m_nextVideo->SkipBPictures(skip);
    }
    // Counting pictures no longer gives their numbers: they are taken from the time stamps.
    m_nextNumber = -1;
}

bool PictureSource::TakeVideoPacket(const AVPacket* packet)
{
    if (!m_waitKey) {
        return true;
    }
    if ((packet->flags & AV_PKT_FLAG_KEY) == 0) {
        return false;
    }
    if (m_keysToSkip > 0) {
        --m_keysToSkip;
        return false;
    }
    // A seek by time stamp may land on an earlier key picture (a container that searches its
    // decoding times): numbering from there would give every picture the number of one a group on.
    if (m_wantedKeyPts != AV_NOPTS_VALUE && packet->pts != AV_NOPTS_VALUE &&
        packet->pts < m_wantedKeyPts) {
        return false;
    }
    m_waitKey = false;
    return true;
}

int64_t PictureSource::PtsOfNumber(int64_t number) const
{
    if (const std::shared_ptr<const FrameIndex> index = m_index ? m_index() : nullptr) {
        return index->Times().PtsOf(static_cast<uint32_t>(std::max<int64_t>(0, number)));
    }
    const auto ms = static_cast<int64_t>(std::max<int64_t>(0, number) * 1000.0 / m_frameRate);
    return m_startPts + av_rescale_q(ms, AVRational{1, 1000}, m_demuxer->VideoStream()->time_base);
}

uint32_t PictureSource::NumberFor(int64_t pts) const
{
    if (m_nextNumber >= 0) {
        return static_cast<uint32_t>(m_nextNumber);
    }
    if (const std::shared_ptr<const FrameIndex> index = m_index ? m_index() : nullptr) {
        return index->Times().NumberOfPts(pts);
    }
    const double seconds = std::max<int64_t>(0, StampMsOf(pts)) / 1000.0;
    return static_cast<uint32_t>(std::lround(seconds * m_frameRate));
}

PicturePtr PictureSource::Remember(const PicturePtr& picture)
{
    // On the way to a target, a picture farther back than the decode keeps, or that the run would
    // have let go before the target comes, is not kept at all, nor one that a seek passes: keeping
    // costs a copy of each picture, and the seek lands on one picture only (a step back from
    // there decodes its group then).
    if (m_exact && (m_passing || (m_rangeTarget >= 0 && !KeptOnTheWay(*picture)))) {
        return picture;
    }
    return m_recent.Add(picture, m_exact, kPlayingRecentPictures);
}

bool PictureSource::KeptOnTheWay(const Picture& picture) const
{
    const auto target = static_cast<uint32_t>(m_rangeTarget);
    if (picture.number < target && target - picture.number > m_rangeKeeps) {
        return false;
    }
    return m_recent.Reaches(picture.number, target,
                            PicturePlanes::PackedSize(picture.width, picture.height));
}

void PictureSource::FallBackToSoftware()
{
    const AVStream* stream = m_demuxer->VideoStream();
    m_video = VideoDecoder::Open(*stream->codecpar, stream->time_base, false, m_share.Threads());
    m_fallback();
    // The software decoder starts clean: go back to the key picture of the next picture's group.
    const std::shared_ptr<const FrameIndex> index = m_index ? m_index() : nullptr;
    const FrameIndex::Group* group =
        index && m_nextNumber >= 0 ? index->GroupOf(static_cast<uint32_t>(m_nextNumber)) : nullptr;
    if (m_video && group != nullptr) {
        Reposition(*group);
    }
}

}  // namespace kinetra
