#include "ConversionJob.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/intreadwrite.h>
}

#include "LibraryFailure.h"
#include "media/nal/NalSyntax.h"

namespace trevox {
namespace {

constexpr float kBeforeDone = 0.999f;
// About ten seconds of sound packets: a source whose first picture comes later has its sound
// placed without it.
constexpr std::size_t kMaxWaitingAudio = 500;
constexpr double kFrameRateTolerance = 0.01;

bool NeedsGlobalHeader(Container container)
{
    return container == Container::Mp4 || container == Container::Mov ||
           container == Container::ThreeGp || container == Container::Flv;
}

// The ISO family tells players to skip what comes before the file's start (an edit list); in
// every other container a stamp before it is either wrapped round (a program stream's 33 bits)
// or moves every stream later.
bool CarriesStampsBeforeStart(Container container)
{
    return container == Container::Mp4 || container == Container::Mov ||
           container == Container::ThreeGp;
}

int64_t To90k(int64_t value, AVRational timeBase)
{
    return value == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : av_rescale_q(value, timeBase, kTimeBase90k);
}

// The byte of silence of a sample codec, one byte per sample or per half of a 16-bit sample;
// -1 for a codec of frames.
int SilenceByte(AVCodecID codec)
{
    switch (codec) {
        case AV_CODEC_ID_PCM_ALAW:
            return 0xD5;
        case AV_CODEC_ID_PCM_MULAW:
            return 0xFF;
        case AV_CODEC_ID_PCM_S16LE:
        case AV_CODEC_ID_PCM_S16BE:
            return 0x00;
        default:
            return -1;
    }
}

int64_t DecodeTime90k(const AVPacket& packet, AVRational timeBase)
{
    return To90k(packet.dts != AV_NOPTS_VALUE ? packet.dts : packet.pts, timeBase);
}

// Where a sound packet's first heard sample lies, 90 kHz: samples the source marks to skip at its
// start (an encoder's priming) are never heard, and must not move where the output starts.
int64_t HeardFrom90k(const AVPacket& packet, AVRational timeBase, int sampleRate)
{
    const int64_t decoded = DecodeTime90k(packet, timeBase);
    size_t size = 0;
    const uint8_t* skip = av_packet_get_side_data(&packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
    if (decoded == AV_NOPTS_VALUE || skip == nullptr || size < 4 || sampleRate <= 0) {
        return decoded;
    }
    return decoded + av_rescale(AV_RL32(skip), kTimeBase90k.den, sampleRate);
}

}  // namespace

ConversionJob::ConversionJob(OpenedSource source, JobSettings settings)
    : m_source(std::move(source)), m_settings(std::move(settings))
{
}

ConversionJob::~ConversionJob()
{
    avcodec_parameters_free(&m_copyVideoPar);
    for (AVPacket*& packet : m_waitingAudio) {
        av_packet_free(&packet);
    }
}

uint32_t ConversionJob::PrepareVideo(OutputStreams& streams)
{
    const PacketSource& source = *m_source.source;
    const AVCodecParameters* in = source.Video();
    const MEDIA_INFO& target = m_settings.target;
    if (in == nullptr || target.dwHasVideo == 0) {
        return 0;
    }
    const AVCodecID codec = TargetVideoCodec(target.dwVideoCodec);
    const double sourceFps = source.FrameRate();
    const double fps = target.fVideoFrameRate > 0 ? target.fVideoFrameRate
                       : sourceFps > 0            ? sourceFps
                                                  : 25.0;
    m_frameRate = av_d2q(fps, 1001000);
    // Pictures are placed on the ticks of the rate asked for, or else of the source's finest
    // step, where each keeps its own time and the ticks between stay empty.
    const bool rateAsked = target.fVideoFrameRate > 0;
    const double tick = rateAsked || source.TickRate() <= 0 ? fps : source.TickRate();
    m_tickRate = av_d2q(tick, 1001000);
    m_copyVideo = in->codec_id == codec &&
                  (target.wVideoWidth == 0 || target.wVideoWidth == in->width) &&
                  (target.wVideoHeight == 0 || target.wVideoHeight == in->height) &&
                  target.dwVideoBitRate == 0 &&
                  (target.fVideoFrameRate <= 0 ||
                   std::fabs(target.fVideoFrameRate - sourceFps) < kFrameRateTolerance);
    if (m_copyVideo) {
        m_copyVideoPar = avcodec_parameters_alloc();
        if (m_copyVideoPar == nullptr || avcodec_parameters_copy(m_copyVideoPar, in) < 0) {
            return TVX_ERR_MEMORY;
        }
        m_copyVideoPar->codec_tag = 0;
        streams.video = m_copyVideoPar;
        if (codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_HEVC) {
            m_pictureClock.emplace(
                codec == AV_CODEC_ID_H264 ? media::NalCodec::H264 : media::NalCodec::H265,
                static_cast<std::size_t>(std::max(in->video_delay, 0)));
            // A device stream stamps each picture with the time it is shown and none with its
            // decode time, which the demuxer then takes from the shown time, out of order
            // behind B-pictures.
            m_decodeTimesByOrder = m_settings.live;
        }
    } else {
        VideoTranscoder::Target wanted;
        wanted.codec = codec;
        wanted.width = target.wVideoWidth;
        wanted.height = target.wVideoHeight;
        wanted.bitRateKbps = target.dwVideoBitRate;
        wanted.frameRate = m_tickRate;
        wanted.holdRate = rateAsked;
        wanted.globalHeader = NeedsGlobalHeader(m_container);
        m_video = VideoTranscoder::Open(in, source.VideoTimeBase(), wanted);
        if (!m_video) {
            return TVX_ERR_DECODE;
        }
        streams.video = m_video->Output();
    }
    // AVI stores no times: its one tick must be one that every picture falls on.
    streams.frameRate = m_container == Container::Avi ? m_tickRate : m_frameRate;
    streams.videoCode = target.dwVideoCodec;
    m_haveVideo = true;
    if (m_source.hasHeader &&
        (in->codec_id == AV_CODEC_ID_H264 || in->codec_id == AV_CODEC_ID_HEVC)) {
        const std::vector<uint8_t> key =
            media::RecordingKey::UserKeyBytes(m_settings.key.data(), m_settings.key.size());
        m_decryptor = std::make_unique<media::SliceDecryptor>(
            in->codec_id == AV_CODEC_ID_H264 ? media::NalCodec::H264 : media::NalCodec::H265, key);
    }
    return 0;
}

uint32_t ConversionJob::PrepareAudio(OutputStreams& streams)
{
    const PacketSource& source = *m_source.source;
    const AVCodecParameters* in = source.Audio();
    const MEDIA_INFO& target = m_settings.target;
    if (in == nullptr || target.dwHasAudio == 0 || target.dwAudioCodec == 0) {
        return 0;
    }
    const AVCodecID codec = TargetAudioCodec(target.dwAudioCodec);
    // The target always asks for one channel. AVI starts every sound track at the file's start,
    // so sound that begins after the pictures goes behind leading silence: written as bytes for
    // a sample codec, encoded otherwise.
    m_copyAudio = (m_container != Container::Avi || SilenceByte(codec) >= 0) &&
                  in->codec_id == codec && in->ch_layout.nb_channels == 1 &&
                  (target.dwSampleRate == 0 || target.dwSampleRate == in->sample_rate) &&
                  (codec != AV_CODEC_ID_AAC || in->extradata_size > 0);
    if (m_copyAudio) {
        streams.audio = in;
    } else {
        AudioTranscoder::Target wanted;
        wanted.codec = codec;
        wanted.sampleRate = target.dwSampleRate;
        wanted.bitRate = target.dwAudioBitRate;
        m_audio = AudioTranscoder::Open(in, source.AudioTimeBase(), wanted);
        if (!m_audio) {
            return TVX_ERR_DECODE;
        }
        streams.audio = m_audio->Output();
    }
    streams.audioCode = target.dwAudioCodec;
    m_haveAudio = true;
    return 0;
}

uint32_t ConversionJob::Prepare()
{
    if (!TargetContainer(m_settings.target.dwSysFormat, m_settings.targetPath, m_container)) {
        return TVX_ERR_UNSUPPORTED_TARGET;
    }
    OutputStreams streams;
    uint32_t error = PrepareVideo(streams);
    if (error == 0) {
        error = PrepareAudio(streams);
    }
    if (error != 0) {
        return error;
    }
    if (!m_haveVideo && !m_haveAudio) {
        return TVX_ERR_UNSUPPORTED_SOURCE;
    }
    m_sink = std::make_unique<SwitchingSink>(m_container, m_settings.switchBytes, !m_settings.live);
    if (m_sink->Open(m_settings.targetPath, streams)) {
        return 0;
    }
    // A container that refuses these streams is not a folder that cannot take the file.
    return PeekLibraryFailure().step == FailedStep::Mux ? TVX_ERR_MUX : TVX_ERR_OPEN_TARGET;
}

uint32_t ConversionJob::Decrypt(AVPacket* packet, bool& skip)
{
    skip = false;
    const media::DecryptResult result = m_decryptor->DecryptAccessUnit(
        packet->data, static_cast<size_t>(packet->size), m_decrypted);
    switch (result) {
        case media::DecryptResult::Clear:
            return 0;
        case media::DecryptResult::Decrypted:
            break;
        case media::DecryptResult::NeedKeyFrame:
        case media::DecryptResult::Malformed:
            skip = true;
            return 0;
        case media::DecryptResult::WrongKey:
        case media::DecryptResult::Unsupported:
            return m_settings.key.empty() || m_settings.key[0] == 0 ? TVX_ERR_NEED_KEY
                                                                    : TVX_ERR_WRONG_KEY;
    }
    if (av_packet_make_writable(packet) < 0) {
        return TVX_ERR_MEMORY;
    }
    const int size = static_cast<int>(m_decrypted.size());
    if (size > packet->size) {
        if (av_grow_packet(packet, size - packet->size) < 0) {
            return TVX_ERR_MEMORY;
        }
    } else {
        av_shrink_packet(packet, size);
    }
    std::memcpy(packet->data, m_decrypted.data(), m_decrypted.size());
    return 0;
}

bool ConversionJob::WriteOut(bool video, AVPacket* packet)
{
    if (packet->dts != AV_NOPTS_VALUE) {
        m_lastStamp = std::max(m_lastStamp, packet->dts);
    }
    const int64_t at = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (at != AV_NOPTS_VALUE) {
        const int64_t frame = av_rescale_q(1, av_inv_q(m_frameRate), kTimeBase90k);
        const int64_t lasts = packet->duration > 0 ? packet->duration : (video ? frame : 0);
        m_writtenFrom = std::min(m_writtenFrom, at);
        m_writtenTo = std::max(m_writtenTo, at + lasts);
    }
    ++m_packetsOut;
    m_picturesOut += video ? 1 : 0;
    return m_sink->Write(video, *packet);
}

void ConversionJob::PlaceCopiedPicture(const AVPacket& packet, int64_t& pts90k, int64_t& dts90k)
{
    if (!m_pictureClock || !media::IsAnnexB(packet.data, static_cast<std::size_t>(packet.size))) {
        return;
    }
    constexpr int64_t kNoTime = media::PictureClock::kNoTime;
    const auto count = m_pictureClock->Read(packet.data, static_cast<std::size_t>(packet.size));
    const int64_t frame = av_rescale_q(1, av_inv_q(m_frameRate), kTimeBase90k);
    int64_t pts =
        m_pictureClock->Presentation(count, pts90k == AV_NOPTS_VALUE ? kNoTime : pts90k, frame);
    if (pts == kNoTime && pts90k == AV_NOPTS_VALUE && dts90k != AV_NOPTS_VALUE && count) {
        // A container that stores decode times only (AVI): its first picture is shown as many
        // frames after it is decoded as the decoder holds back, the others by their order.
        const int64_t held = m_source.source->Video()->video_delay;
        pts = m_pictureClock->Presentation(count, dts90k + held * frame, frame);
        m_decodeTimesByOrder = true;
    }
    pts90k = pts == kNoTime ? AV_NOPTS_VALUE : pts;
    if (m_decodeTimesByOrder && pts90k != AV_NOPTS_VALUE) {
        // Decode times step evenly from the first packet, never after the picture is shown.
        dts90k = m_pictureClock->DecodingOf(pts90k, frame);
    }
}

bool ConversionJob::WriteCopy(bool video, AVPacket* packet, AVRational timeBase)
{
    int64_t pts = To90k(packet->pts, timeBase);
    int64_t dts = To90k(packet->dts, timeBase);
    if (video) {
        PlaceCopiedPicture(*packet, pts, dts);
    }
    if (dts == AV_NOPTS_VALUE && video) {
        // Program streams leave many pictures without time stamps: they follow at the frame rate.
        // The first is decoded as many pictures before it is shown as the decoder holds back
        // for reordering.
        const int64_t frame = av_rescale_q(1, av_inv_q(m_frameRate), kTimeBase90k);
        const int64_t delay = pts == AV_NOPTS_VALUE ? 0 : m_source.source->Video()->video_delay;
        dts = m_lastVideoDts == AV_NOPTS_VALUE ? pts - delay * frame : m_lastVideoDts + frame;
    }
    if (dts == AV_NOPTS_VALUE) {
        dts = pts;
    }
    if (video) {
        StartAtPicture(dts, pts == AV_NOPTS_VALUE ? dts : pts);
    } else {
        NoteOrigin(dts);
    }
    packet->duration =
        packet->duration > 0 ? av_rescale_q(packet->duration, timeBase, kTimeBase90k) : 0;
    if (video) {
        m_lastVideoDts = dts;
    }
    const int64_t origin = m_origin == AV_NOPTS_VALUE ? 0 : m_origin;
    if (!video && dts != AV_NOPTS_VALUE && dts < std::max(origin, m_soundFrom)) {
        return true;  // sound from before the output's start: moved to it, it would run late
    }
    packet->dts = dts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : std::max<int64_t>(dts - origin, 0);
    packet->pts = pts == AV_NOPTS_VALUE ? packet->dts : std::max(pts - origin, packet->dts);
    if (!video && m_container == Container::Avi && !m_leadWritten) {
        m_leadWritten = true;
        if (!WriteLeadingSilence(packet->dts)) {
            return false;
        }
    }
    return WriteOut(video, packet);
}

bool ConversionJob::WriteLeadingSilence(int64_t until90k)
{
    if (until90k == AV_NOPTS_VALUE || until90k <= 0) {
        return true;
    }
    const AVCodecParameters* audio = m_source.source->Audio();
    const int64_t samples = av_rescale(until90k, audio->sample_rate, kTimeBase90k.den);
    const int bytes = static_cast<int>(samples) * av_get_bits_per_sample(audio->codec_id) / 8;
    if (bytes <= 0) {
        return true;
    }
    AVPacket* silence = av_packet_alloc();
    const bool made = silence != nullptr && av_new_packet(silence, bytes) == 0;
    if (made) {
        std::memset(silence->data, SilenceByte(audio->codec_id), static_cast<size_t>(bytes));
        silence->pts = 0;
        silence->dts = 0;
        silence->duration = until90k;
    }
    const bool written = made && WriteOut(false, silence);
    av_packet_free(&silence);
    return written;
}

void ConversionJob::NoteOrigin(int64_t stamp90k)
{
    if (m_origin == AV_NOPTS_VALUE && stamp90k != AV_NOPTS_VALUE) {
        m_origin = stamp90k;
    }
}

int64_t ConversionJob::SoundStart90k(const AVPacket& packet) const
{
    const AVRational timeBase = m_source.source->AudioTimeBase();
    return m_copyAudio ? DecodeTime90k(packet, timeBase)
                       : HeardFrom90k(packet, timeBase, m_source.source->Audio()->sample_rate);
}

// The first kept picture fixes where the output starts, together with the sound read before it.
// Sound that begins before the picture is kept where the container stamps it; AVI starts both
// streams at its start, so its output starts at the picture, with re-encoded sound cut there to
// the sample, and with copied sound, which can only be cut between packets, at the packet that
// holds the picture's moment, the picture then waiting behind empty ticks. A recording that
// begins inside a group starts at its first key picture, and so does its sound.
void ConversionJob::StartAtPicture(int64_t picture90k, int64_t shown90k)
{
    if (m_origin != AV_NOPTS_VALUE || picture90k == AV_NOPTS_VALUE) {
        return;
    }
    m_origin = picture90k;
    if (m_picturesSkipped) {
        // AVI's sound starts with the file: there it starts with the first picture's decoding.
        if (m_container != Container::Avi) {
            m_soundFrom = shown90k;
        }
        return;
    }
    for (const AVPacket* waiting : m_waitingAudio) {
        const int64_t start = SoundStart90k(*waiting);
        if (start == AV_NOPTS_VALUE || start >= picture90k) {
            continue;
        }
        if (m_container != Container::Avi) {
            m_origin = std::min(m_origin, start);
        } else if (m_copyAudio &&
                   start + To90k(waiting->duration, m_source.source->AudioTimeBase()) >
                       picture90k) {
            // The picture waits whole ticks; what lies between the start and the packet is
            // silence.
            const int64_t tick = av_rescale_q(1, av_inv_q(m_tickRate), kTimeBase90k);
            m_origin = picture90k - (picture90k - start + tick - 1) / tick * tick;
        }
    }
}

// Both streams are timed on the source's clock from one origin. A re-encoded stream counts from
// its own first output sample, which is placed where the source presents that sample: its first
// packet's decode time would put pictures reordered from B-pictures early by the reorder delay,
// and sound behind an encoder's skipped priming early by that priming.
bool ConversionJob::WriteEncoded(bool video, AVPacket* packet)
{
    int64_t& offset = m_encodedOffset[video ? 0 : 1];
    if (offset == AV_NOPTS_VALUE) {
        const int64_t first = video ? m_video->FirstPresented() : m_audio->FirstPresented();
        offset = first == AV_NOPTS_VALUE || m_origin == AV_NOPTS_VALUE ? 0 : first - m_origin;
    }
    packet->pts = packet->pts == AV_NOPTS_VALUE ? packet->pts : packet->pts + offset;
    packet->dts = packet->dts == AV_NOPTS_VALUE ? packet->dts : packet->dts + offset;
    if (!video && packet->pts != AV_NOPTS_VALUE && packet->pts < 0 &&
        !CarriesStampsBeforeStart(m_container)) {
        // An encoder's priming (AAC's first frame) lies before the start: it is left out, and
        // the sound still starts where the source's does.
        if (packet->pts + packet->duration <= 0) {
            return true;
        }
        packet->pts = 0;
        packet->dts = 0;
    }
    if (!WriteOut(video, packet)) {
        m_encodedWriteFailed = true;
        return false;
    }
    return true;
}

uint32_t ConversionJob::EncodeError() const
{
    // The step that failed says which it was; an encoder's output that cannot be written is a
    // write failure, not the encoder's.
    return NotedLayerCode(m_encodedWriteFailed ? TVX_ERR_WRITE : TVX_ERR_ENCODE);
}

uint32_t ConversionJob::HandleVideo(AVPacket* packet)
{
    if (!m_haveVideo) {
        return 0;
    }
    // Pictures before the first key picture (a recording cut or split inside a group) refer to
    // pictures that are not there: none of them can be decoded.
    if (!m_keyPictureSeen) {
        if ((packet->flags & AV_PKT_FLAG_KEY) == 0) {
            m_picturesSkipped = true;
            return 0;
        }
        m_keyPictureSeen = true;
    }
    if (m_decryptor) {
        bool skip = false;
        const uint32_t error = Decrypt(packet, skip);
        if (error != 0 || skip) {
            return error;
        }
    }
    if (m_copyVideo) {
        return WriteCopy(true, packet, m_source.source->VideoTimeBase())
                   ? 0
                   : NotedLayerCode(TVX_ERR_WRITE);
    }
    // A re-encoded stream starts where its first picture is shown: its decode time comes as many
    // frames earlier as the source reorders B-pictures, and would leave the output that many
    // empty frames before its first picture.
    const int64_t shown = To90k(packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts,
                                m_source.source->VideoTimeBase());
    StartAtPicture(shown, shown);
    return m_video->Feed(packet, [this](AVPacket* out) { return WriteEncoded(true, out); })
               ? 0
               : EncodeError();
}

uint32_t ConversionJob::HandleAudio(AVPacket* packet)
{
    if (!m_haveAudio) {
        return 0;
    }
    if (m_copyAudio) {
        return WriteCopy(false, packet, m_source.source->AudioTimeBase())
                   ? 0
                   : NotedLayerCode(TVX_ERR_WRITE);
    }
    NoteOrigin(SoundStart90k(*packet));
    m_audio->StartFrom(std::max(m_origin, m_soundFrom), m_container == Container::Avi);
    return m_audio->Feed(packet, [this](AVPacket* out) { return WriteEncoded(false, out); })
               ? 0
               : EncodeError();
}

// The first kept picture decides where the output starts (StartAtPicture). A program stream's
// demuxer hands a picture over only once the next one begins, after the sound of that time: the
// sound read before the first picture waits for it.
bool ConversionJob::SoundWaitsForPicture() const
{
    return m_haveVideo && m_origin == AV_NOPTS_VALUE && m_waitingAudio.size() < kMaxWaitingAudio;
}

uint32_t ConversionJob::HandleWaitingAudio()
{
    uint32_t error = 0;
    for (AVPacket*& packet : m_waitingAudio) {
        if (error == 0) {
            error = HandleAudio(packet);
        }
        av_packet_free(&packet);
    }
    m_waitingAudio.clear();
    return error;
}

int64_t ConversionJob::WrittenMs() const
{
    return m_writtenTo > m_writtenFrom ? av_rescale(m_writtenTo - m_writtenFrom, 1000, 90000) : 0;
}

float ConversionJob::Fraction(int64_t stamp90k) const
{
    const int64_t duration = m_source.source->DurationMs();
    const double fraction = duration > 0 ? static_cast<double>(stamp90k) / 90.0 / duration
                                         : m_source.source->ReadFraction();
    return std::clamp(static_cast<float>(fraction), 0.0f, kBeforeDone);
}

// Whatever of a damaged source could be read is kept, and its end is told as the damage it is:
// an investigator must learn that pictures or sound of the recording are missing from the output.
bool ConversionJob::SourceDamaged(bool cutShort) const
{
    const int64_t refused =
        (m_video ? m_video->RefusedPackets() : 0) + (m_audio ? m_audio->RefusedPackets() : 0);
    return cutShort || m_picturesLost > 0 || refused > 0;
}

uint32_t ConversionJob::Finish(uint32_t error)
{
    const auto emitVideo = [this](AVPacket* out) { return WriteEncoded(true, out); };
    const auto emitAudio = [this](AVPacket* out) { return WriteEncoded(false, out); };
    if (m_video && !m_video->Feed(nullptr, emitVideo) && error == 0) {
        error = EncodeError();
    }
    if (m_audio && !m_audio->Feed(nullptr, emitAudio) && error == 0) {
        error = EncodeError();
    }
    const bool closed = m_sink->Close();
    if (!closed && error == 0) {
        error = NotedLayerCode(TVX_ERR_WRITE);
    }
    // A source of which nothing could be read or decoded is damaged, not converted.
    if (error == 0 && m_packetsOut == 0) {
        error = TVX_ERR_DECODE;
    }
    // The pictures converted before a failure part-way (a source cut short) are what is left of
    // the recording: kept, finalised, under the target's name.
    const bool keep = error == 0 || (closed && m_picturesOut > 0);
    if (!keep) {
        m_sink->Drop();
    } else if (!m_sink->Keep() && error == 0) {
        error = NotedLayerCode(TVX_ERR_WRITE);
    }
    return error;
}

uint32_t ConversionJob::Run(RunControl& control, std::atomic<float>& progress)
{
    AVPacket* packet = av_packet_alloc();
    // Each picture waits for the next packet of the source: the last one is dropped when the
    // source ends inside it.
    AVPacket* held = av_packet_alloc();
    if (packet == nullptr || held == nullptr) {
        av_packet_free(&packet);
        av_packet_free(&held);
        return Finish(TVX_ERR_MEMORY);
    }
    bool holding = false;
    bool ended = false;
    uint32_t error = 0;
    while (error == 0 && !control.StopRequested()) {
        control.WaitWhilePaused();
        if (control.StopRequested()) {
            break;
        }
        bool video = false;
        const int result = m_source.source->ReadPacket(packet, video);
        if (result == AVERROR_EOF) {
            ended = true;
            break;
        }
        if (result < 0) {
            NoteLibraryFailure(FailedStep::Read, result);
            error = result == AVERROR(ETIMEDOUT) ? TVX_ERR_STALLED : TVX_ERR_READ;
            break;
        }
        m_videoPacketsIn += video ? 1 : 0;
        if (video && packet->size == 0 && (packet->flags & AV_PKT_FLAG_CORRUPT) != 0) {
            // A lost picture: the ones that refer to it are concealed. A damaged packet that
            // still holds its bytes is handed on (the demuxer flags one at a join of two
            // recordings, where nothing is lost).
            ++m_picturesLost;
            av_packet_unref(packet);
        } else if (video) {
            error = holding ? HandleVideo(held) : 0;
            av_packet_unref(held);
            av_packet_move_ref(held, packet);
            holding = true;
        } else if (SoundWaitsForPicture()) {
            AVPacket* waiting = av_packet_alloc();
            if (waiting == nullptr) {
                error = TVX_ERR_MEMORY;
            } else {
                av_packet_move_ref(waiting, packet);
                m_waitingAudio.push_back(waiting);
            }
        } else {
            error = HandleWaitingAudio();
            error = error == 0 ? HandleAudio(packet) : error;
            av_packet_unref(packet);
        }
        if (error == 0 && m_origin != AV_NOPTS_VALUE) {
            error = HandleWaitingAudio();
        }
        progress = Fraction(m_lastStamp);
    }
    // A source that ends inside a picture was cut there (a recorder that lost power, a damaged
    // copy): its last, partial picture is left out.
    const bool cutInsideAPicture = ended && m_source.source->EndsInsideAPicture();
    if (error == 0 && holding && !cutInsideAPicture) {
        error = HandleVideo(held);
    }
    if (error == 0) {
        error = HandleWaitingAudio();
    }
    // A file whose index lists more pictures than it holds was cut short as well.
    const int64_t indexed = m_source.source->IndexedVideoPackets();
    const bool cutShort = cutInsideAPicture || (indexed > 0 && m_videoPacketsIn < indexed);
    if (error == 0 && ended && SourceDamaged(cutShort)) {
        error = TVX_ERR_READ;
    }
    av_packet_free(&packet);
    av_packet_free(&held);
    return Finish(error);
}

}  // namespace trevox
