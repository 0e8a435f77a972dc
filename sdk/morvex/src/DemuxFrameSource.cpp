#include "DemuxFrameSource.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include "KeyFrame.h"
#include "Morvex.h"
#include "SoundFrameLength.h"
#include "media/StreamDiscard.h"
#include "media/ps/StreamTypes.h"

namespace morvex {

namespace {
// A host that feeds faster than the output goes (a recording paced by its time stamps) waits for
// room: what is queued still goes out after the host stops feeding, so the queue stays short.
constexpr std::size_t kQueueBytes = 512 * 1024;
constexpr int kWriteWaitMs = 5000;
// Bounds the demuxing of what a stop finds queued (at most kQueueBytes).
constexpr std::chrono::seconds kFinishWait{5};
constexpr int kIoBufferBytes = 64 * 1024;
const AVRational kClock90k{1, 90000};
// Tapped sound waits for the demuxer's pictures; a stream without any hands it on after this
// many packets (about ten seconds of G.711 in 40 ms packets).
constexpr std::size_t kMostTapped = 256;

// The media header's AudioCodec code of a stream the demuxer found; 0 for one that is not audio
// or is audio of no such code.
uint16_t AudioCodecOf(const AVCodecParameters& stream)
{
    switch (stream.codec_id) {
        case AV_CODEC_ID_MP1:
        case AV_CODEC_ID_MP2:
        case AV_CODEC_ID_MP3:
            return AUDIO_MPEG;
        case AV_CODEC_ID_AAC:
            return AUDIO_AAC;
        case AV_CODEC_ID_NONE:
            // A transport stream type the demuxer does not know (G.711 is 0x90, 0x91) stays in
            // the codec tag, and its PES payloads come out as they are.
            return stream.codec_tag <= 0xFF
                       ? media::AudioCodecOfStreamType(static_cast<uint8_t>(stream.codec_tag))
                       : 0;
        default:
            return 0;
    }
}
}  // namespace

DemuxFrameSource::DemuxFrameSource(const MediaHeader& header, FrameSink& sink, bool live,
                                   std::function<int64_t()> arrival)
    : m_header(header),
      m_live(live),
      m_arrival(std::move(arrival)),
      m_order(sink, header.videoCodec != 0, header.audioCodec != 0, live),
      m_queue(kQueueBytes),
      m_input(kIoBufferBytes)
{
    if (header.audioCodec != 0)
        m_stamps.ExpectSound();
    if (live)
        m_stamps.FollowsArrival();
    else
        m_stamps.FromFile();
    BeginStream();
}

void DemuxFrameSource::BeginStream()
{
    if (m_header.systemFormat == SYSTEM_MPEG2_PS)
        m_tap = std::make_unique<PsAudioTap>(m_header.audioCodec);
    m_continuity = TsContinuity();
    m_gate = TsPesGate();
    m_demuxBytes.clear();
    m_demuxRead = 0;
    m_demuxPassed = 0;
    m_tapped.clear();
    m_inputEnded = false;
    m_streamsSeen = 0;
}

DemuxFrameSource::~DemuxFrameSource()
{
    Close();
}

int32_t DemuxFrameSource::Push(const uint8_t* data, std::size_t size)
{
    if (m_closing)
        return MORVEX_E_STATE;
    // The thread starts with the first bytes: a server may hold hundreds of idle transforms.
    if (!m_thread.joinable()) {
        std::promise<void> ended;
        m_runEnded = ended.get_future();
        m_thread = std::thread([this, ended = std::move(ended)]() mutable {
            Run();
            ended.set_value();
        });
    }
    return m_queue.Write(data, size, kWriteWaitMs) ? MORVEX_OK : MORVEX_E_OVERFLOW;
}

void DemuxFrameSource::Finish()
{
    if (m_closed || !m_thread.joinable())
        return;
    // At the end of its input the demuxer reads what is queued, then hands on the frames it held
    // back for want of the next one.
    m_queue.Close();
    if (m_runEnded.wait_for(kFinishWait) != std::future_status::ready)
        m_closing = true;  // the rest of the queue is given up at the next frame
    m_thread.join();
    m_queue.Reopen();
    BeginStream();
    m_closing = false;
}

void DemuxFrameSource::Close()
{
    m_closed = true;
    m_closing = true;
    m_queue.Close();
    if (m_thread.joinable())
        m_thread.join();
}

int DemuxFrameSource::ReadPacket(void* opaque, uint8_t* buffer, int size)
{
    auto* self = static_cast<DemuxFrameSource*>(opaque);
    const std::size_t count = self->ReadInput(buffer, static_cast<std::size_t>(size));
    return count == 0 ? AVERROR_EOF : static_cast<int>(count);
}

std::size_t DemuxFrameSource::ReadInput(uint8_t* out, std::size_t size)
{
    while (m_demuxRead == m_demuxBytes.size()) {
        m_demuxPassed += static_cast<int64_t>(m_demuxBytes.size());
        m_demuxBytes.clear();
        m_demuxRead = 0;
        if (m_inputEnded)
            return 0;
        const std::size_t count = m_queue.Read(m_input.data(), m_input.size());
        m_inputEnded = count == 0;
        if (m_tap != nullptr)
            TakeProgramStream(count);
        else
            TakeTransportStream(count);
    }
    const std::size_t count = std::min(size, m_demuxBytes.size() - m_demuxRead);
    std::copy_n(m_demuxBytes.data() + m_demuxRead, count, out);
    m_demuxRead += count;
    return count;
}

void DemuxFrameSource::TakeProgramStream(std::size_t count)
{
    std::vector<PesAudio> audio;
    if (count == 0)
        m_tap->Finish();
    else
        m_tap->Split(m_input.data(), count, m_demuxBytes, audio);
    for (PesAudio& frame : audio) {
        const int64_t position = m_demuxPassed + static_cast<int64_t>(frame.demuxOffset);
        m_tapped.emplace_back(position, std::move(frame));
    }
    while (m_tapped.size() > kMostTapped)
        ForwardOldestTapped();
}

void DemuxFrameSource::TakeTransportStream(std::size_t count)
{
    if (count == 0) {
        m_gate.Finish();
        return;
    }
    m_continuity.Mend(m_input.data(), count);
    m_gate.Pass(m_input.data(), count, m_demuxBytes);
}

void DemuxFrameSource::Run()
{
    auto* ioBuffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
    AVIOContext* io =
        avio_alloc_context(ioBuffer, kIoBufferBytes, 0, this, &ReadPacket, nullptr, nullptr);
    AVFormatContext* context = avformat_alloc_context();
    if (io == nullptr || context == nullptr) {
        av_free(ioBuffer);
    } else {
        context->pb = io;
        context->flags |= AVFMT_FLAG_CUSTOM_IO;
        const AVInputFormat* format =
            av_find_input_format(m_header.systemFormat == SYSTEM_MPEG2_TS ? "mpegts" : "mpeg");
        AVDictionary* options = nullptr;
        // A live stream must not wait for a megabyte of input before its codecs are known.
        av_dict_set(&options, "max_probe_packets", "16", 0);
        const int opened = avformat_open_input(&context, nullptr, format, &options);
        av_dict_free(&options);
        if (opened == 0) {
            DiscardUncarried(context);
            Demux(context);
            avformat_close_input(&context);
        }
        av_freep(&io->buffer);
    }
    avio_context_free(&io);
    avformat_free_context(context);
    // Whatever stops the demuxer (end of input, a broken stream), later input is not read.
    m_closing = true;
    m_queue.Close();
}

void DemuxFrameSource::Demux(AVFormatContext* context)
{
    AVPacket* packet = av_packet_alloc();
    while (packet != nullptr && !m_closing && av_read_frame(context, packet) >= 0) {
        DiscardUncarried(context);
        if (packet->pos >= 0)
            ForwardTappedBefore(packet->pos + 1);
        Forward(context, *packet);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    // The end of the input: nothing follows the picture and the sound still held.
    if (!m_closing)
        EmitHeldPicture();
    DropHeldPicture();
    ForwardTappedBefore(INT64_MAX);
    if (m_closing) {
        m_soundAhead.clear();
        m_order.Clear();
    } else {
        PlaceSoundAhead(true);
        m_order.Flush();
    }
}

bool DemuxFrameSource::Carries(const AVCodecParameters& stream) const
{
    return stream.codec_id == AV_CODEC_ID_H264 || stream.codec_id == AV_CODEC_ID_HEVC ||
           (AudioCodecOf(stream) != 0 && AudioCodecOf(stream) == m_header.audioCodec);
}

void DemuxFrameSource::DiscardUncarried(AVFormatContext* context)
{
    m_streamsSeen = media::DiscardUnpassedStreams(
        *context, m_streamsSeen,
        [this](const AVCodecParameters& stream) { return Carries(stream); });
}

void DemuxFrameSource::ForwardTappedBefore(int64_t position)
{
    while (!m_tapped.empty() && m_tapped.front().first < position)
        ForwardOldestTapped();
}

void DemuxFrameSource::ForwardOldestTapped()
{
    PesAudio audio = std::move(m_tapped.front().second);
    m_tapped.pop_front();
    ForwardTapped(audio);
}

void DemuxFrameSource::Forward(AVFormatContext* context, const AVPacket& packet)
{
    const AVStream* stream = context->streams[packet.stream_index];
    const AVCodecID codec = stream->codecpar->codec_id;
    if (!Carries(*stream->codecpar) || packet.size <= 0)
        return;
    MediaFrame frame;
    frame.video = codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_HEVC;
    const int64_t pts = packet.pts != AV_NOPTS_VALUE
                            ? av_rescale_q(packet.pts, stream->time_base, kClock90k)
                            : kNoTime;
    int64_t dts = packet.dts != AV_NOPTS_VALUE
                      ? av_rescale_q(packet.dts, stream->time_base, kClock90k)
                      : kNoTime;
    // An audio frame's presentation time is its decoding time, and so is a picture's whose
    // packet names only that one (ISO/IEC 13818-1 2.4.3.7): its stamps keep their place when
    // they leap.
    if (dts == kNoTime)
        dts = pts;
    // Several sound frames share one stamped PES packet: the unstamped ones follow at their own
    // length, not at the distance between two packets.
    if (!frame.video)
        frame.duration90k =
            SoundFrameTicks(AudioCodecOf(*stream->codecpar), packet.data,
                            static_cast<std::size_t>(packet.size), m_header.audioSampleRate);
    frame.data.assign(packet.data, packet.data + packet.size);
    frame.key = frame.video ? HasKeyPicture(packet.data, static_cast<std::size_t>(packet.size),
                                            codec == AV_CODEC_ID_HEVC ? VIDEO_H265 : VIDEO_H264)
                            : true;
    if (!frame.video) {
        // A program stream stores a picture's sound after it, and its pictures come out of the
        // demuxer only once the next one begins, after the sound behind them: sound waits until
        // the pictures stored before it are handed on, so the stamp runs take both in the order
        // the stream holds them (where the stamps leap, sound taken first would begin a run of
        // its own that its pictures then follow). A second of sound without a picture ends the
        // wait.
        if (m_tap != nullptr && m_heldPicture &&
            (packet.pos > m_heldPicture->position || !m_soundAfterHeld.empty())) {
            m_soundAfterHeld.push_back({std::move(frame), dts, pts, packet.pos});
            int64_t waiting = 0;
            for (const Sound& sound : m_soundAfterHeld)
                waiting += sound.frame.duration90k;
            if (waiting > TimeOrder::kLongestWait)
                EmitHeldPicture();
            return;
        }
        Emit(frame, dts, pts);
        return;
    }
    media::PictureClock& clock = codec == AV_CODEC_ID_H264 ? m_h264Clock : m_h265Clock;
    Picture next{std::move(frame),
                 dts,
                 pts,
                 &clock,
                 clock.Read(packet.data, static_cast<std::size_t>(packet.size)),
                 packet.pos};
    // Two pictures in a row never share a decoding time: the stamp is the later one's, and the
    // earlier goes unstamped, placed by the pace.
    const bool stamped = next.dts != kNoTime || next.pts != kNoTime;
    const bool repeats =
        stamped && next.dts == m_pictureStamps.first && next.pts == m_pictureStamps.second;
    m_repeatedStamps = repeats ? m_repeatedStamps + 1 : 0;
    m_pictureStamps = {next.dts, next.pts};
    if (m_live && (m_repeatedStamps >= 2 || (repeats && m_latestPicture == kNoTime))) {
        // A live camera whose clock stands still stamps every picture alike, which no parser
        // does to more than two: the pictures after the first follow it at the pace, and the
        // arrival bound places them.
        next.dts = kNoTime;
        next.pts = kNoTime;
        if (m_heldPicture && m_repeatedStamps >= 2) {
            m_heldPicture->dts = kNoTime;
            m_heldPicture->pts = kNoTime;
        }
    } else if (m_heldPicture && stamped && m_heldPicture->dts == next.dts &&
               m_heldPicture->pts == next.pts) {
        m_heldPicture->dts = kNoTime;
        m_heldPicture->pts = kNoTime;
    }
    EmitHeldPicture(packet.pos >= 0 ? packet.pos : INT64_MAX);
    m_heldPicture = std::move(next);
}

void DemuxFrameSource::EmitHeldPicture(int64_t before)
{
    if (!m_heldPicture)
        return;
    Picture& held = *m_heldPicture;
    Emit(held.frame, held.dts, held.pts, held.clock, held.count);
    m_heldPicture.reset();
    std::size_t emitted = 0;
    for (; emitted < m_soundAfterHeld.size() && m_soundAfterHeld[emitted].position < before;
         ++emitted) {
        Sound& sound = m_soundAfterHeld[emitted];
        Emit(sound.frame, sound.dts, sound.pts);
    }
    m_soundAfterHeld.erase(m_soundAfterHeld.begin(), m_soundAfterHeld.begin() + emitted);
}

void DemuxFrameSource::DropHeldPicture()
{
    m_heldPicture.reset();
    m_soundAfterHeld.clear();
}

void DemuxFrameSource::ForwardTapped(PesAudio& audio)
{
    // Audio of another codec than the header names cannot go out as that codec.
    if (m_closing || audio.codec != m_header.audioCodec)
        return;
    MediaFrame frame;
    frame.video = false;
    frame.key = true;
    frame.data = std::move(audio.data);
    frame.duration90k = SoundFrameTicks(audio.codec, frame.data.data(), frame.data.size(),
                                        m_header.audioSampleRate);
    const int64_t time = audio.pts >= 0 ? audio.pts : kNoTime;
    Emit(frame, time, time);
}

bool DemuxFrameSource::StaleSound(int64_t dts) const
{
    return m_live && m_latestPicture != kNoTime &&
           m_pictureLine.Squeezed(m_latestPicture - dts) > TimeOrder::kLongestWait;
}

void DemuxFrameSource::NotePicturePlacement(media::StampRuns::Placement placement)
{
    if (placement != media::StampRuns::Placement::AfterJump) {
        ++m_picturesInStep;
        return;
    }
    // A lone jump after pictures in step begins another stream (a recording starting over, an
    // encoder restarted), whose pictures before its first key picture refer to ones never sent.
    // Stamps that keep jumping are one stream whose clock lies: its pictures go on.
    m_videoAwaitsKey = m_picturesInStep >= kPicturesInStepBeforeAStream;
    m_picturesInStep = 0;
}

void DemuxFrameSource::Emit(MediaFrame& frame, int64_t dts, int64_t pts, media::PictureClock* clock,
                            const std::optional<media::PictureOrder::Count>& count)
{
    // Program streams stamp only some PES packets; the frames between follow at their own length
    // when it is known, else at the pace of the last stamped step.
    const media::StampRuns::Kind kind =
        frame.video ? media::StampRuns::kVideo : media::StampRuns::kAudio;
    const media::StampRuns::Placement placement = m_stamps.Place(kind, dts, pts, frame.duration90k);
    if (placement == media::StampRuns::Placement::Dropped)
        return;
    if (frame.video) {
        NotePicturePlacement(placement);
        m_latestPicture = dts;
    } else if (StaleSound(dts)) {
        return;
    }
    if (clock != nullptr)
        pts = clock->Presentation(count, pts, m_stamps.Step(kind));
    frame.dts90k = dts;
    frame.pts90k = m_stamps.Present(kind, pts);
    if (m_live && !frame.video && !m_pictureLine.Empty()) {
        // A stream's sound goes where its pictures' line puts its time, not where its own
        // arrival would: a muxer stores sound up to most of a second from the pictures of its
        // time, so a line of its own held to its arrival would carry it that far from them
        // whenever the bound moves the pictures, and one left standing over a silence would
        // resume where the pictures no longer are.
        m_soundAhead.push_back(std::move(frame));
        PlaceSoundAhead(false);
        return;
    }
    if (m_live)
        FollowArrival(frame);
    if (m_live && frame.video)
        PlaceSoundAhead(false);
    if (frame.video && m_videoAwaitsKey) {
        if (!frame.key)
            return;
        m_videoAwaitsKey = false;
    }
    m_order.Put(std::move(frame));
}

void DemuxFrameSource::PlaceSoundAhead(bool all)
{
    // How long the waiting sound plays, by its frames' own lengths.
    int64_t waiting = 0;
    for (const MediaFrame& sound : m_soundAhead)
        waiting += sound.duration90k;
    while (!m_soundAhead.empty()) {
        MediaFrame& sound = m_soundAhead.front();
        // It waits for the pictures of its time while what waits plays no longer than the
        // longest wait, counted by the sound's own lengths, not by its stamps: a clock that races
        // stamps a muxer's distance between them ten times over.
        if (!all && sound.dts90k > m_pictureLine.Newest() && sound.duration90k > 0 &&
            waiting <= TimeOrder::kLongestWait)
            return;
        waiting -= sound.duration90k;
        sound.dts90k = m_pictureLine.Place(sound.dts90k);
        sound.pts90k = sound.dts90k;
        m_order.Put(std::move(sound));
        m_soundAhead.pop_front();
    }
}

void DemuxFrameSource::FollowArrival(MediaFrame& frame)
{
    const int64_t now = m_arrival();
    if (!m_liveOrigin)
        m_liveOrigin = ArrivedFrame{frame.dts90k, now};
    const int64_t arrived = m_liveOrigin->placed + (now - m_liveOrigin->arrived) * 9 / 100;
    LiveKind& kind = m_liveKinds[frame.video ? 0 : 1];
    const int64_t reorder = frame.pts90k - frame.dts90k;
    const int64_t stamped = frame.dts90k;
    const int64_t shown = frame.pts90k;
    kind.offset += kind.line.Advance(stamped, stamped + kind.offset, arrived);
    frame.dts90k += kind.offset;
    frame.pts90k = frame.dts90k + kind.line.Scaled(reorder);
    if (frame.video)
        m_pictureLine.Note(stamped, shown, frame.pts90k, arrived);
}

}  // namespace morvex
