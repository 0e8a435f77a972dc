#include "input/AvPacketSource.h"

#include <algorithm>
#include <cstdio>
#include <vector>

extern "C" {
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
}

#include "LayerCodes.h"
#include "LibraryFailure.h"
#include "input/PayloadSniff.h"
#include "input/SourceTimeLine.h"
#include "input/TransportCutEnd.h"
#include "input/TransportProgramMap.h"
#include "media/LaterProgramMaps.h"
#include "media/MediaHeader.h"
#include "media/StreamDiscard.h"
#include "media/ps/PesPacket.h"
#include "media/ps/ProgramStreamMap.h"
#include "media/ps/StreamTypes.h"

namespace trevox {
namespace {

constexpr int kIoBufferSize = 64 * 1024;
// Recorders put the program stream map at the start.
constexpr size_t kMapSearchBytes = size_t{64} * 1024;
constexpr uint8_t kLastVideoId = 0xEF;
constexpr int64_t kTailBytes = int64_t{256} * 1024;  // holds several whole PES packets
constexpr int64_t kLiveProbeBytes = int64_t{512} * 1024;
constexpr int64_t kLiveAnalyzeUs = 1000000;
constexpr int kNarrowBandRate = 8000;
constexpr int kG722Rate = 16000;
constexpr int kG726Bits = 2;  // G.726 at 16 kbit/s
// A program stream's video of a type the demuxer does not know (MJPEG) is probed packet by packet
// until some format scores it, which MJPEG never does: the whole file, up to the probe's limits,
// would be buffered and probed again at every doubling. The map has named the codec.
constexpr int kNamedCodecProbePackets = 1;
constexpr double kMaxTickRate = 120.0;
constexpr uint8_t kPrivateDataType = 0x06;  // PES packets of private data

}  // namespace

int AvPacketSource::ReadCallback(void* opaque, uint8_t* buffer, int size)
{
    auto* self = static_cast<AvPacketSource*>(opaque);
    if (self->m_prefixPos < self->m_prefix.size()) {
        const size_t count =
            std::min(self->m_prefix.size() - self->m_prefixPos, static_cast<size_t>(size));
        std::copy_n(self->m_prefix.data() + self->m_prefixPos, count, buffer);
        self->m_prefixPos += count;
        return static_cast<int>(count);
    }
    return self->m_reader->Read(buffer, size);
}

int64_t AvPacketSource::SeekCallback(void* opaque, int64_t offset, int whence)
{
    auto* self = static_cast<AvPacketSource*>(opaque);
    if ((whence & AVSEEK_SIZE) == 0 && self->m_prefixPos < self->m_prefix.size()) {
        // The reader stands after the looked-at bytes; those not yet read count back.
        if ((whence & ~AVSEEK_FORCE) == SEEK_CUR) {
            offset -= static_cast<int64_t>(self->m_prefix.size() - self->m_prefixPos);
        }
        self->m_prefixPos = self->m_prefix.size();
    }
    return self->m_reader->Seek(offset, whence);
}

// The recorders' private stream types (G.711, G.722, G.726, PCM, MJPEG) are unknown to
// libavformat: it takes a program stream's audio ids for MPEG audio and leaves a transport
// stream's such streams untyped. The program stream map or program map in the first bytes names
// them.
void AvPacketSource::LookForPrivateTypes(const Options& options)
{
    m_prefix.resize(kMapSearchBytes);
    int filled = 0;
    while (filled < static_cast<int>(m_prefix.size())) {
        const int read = m_reader->Read(reinterpret_cast<uint8_t*>(&m_prefix[filled]),
                                        static_cast<int>(m_prefix.size()) - filled);
        filled += std::max(read, 0);
        if (read <= 0 || options.live) {
            break;
        }
    }
    m_prefix.resize(static_cast<size_t>(filled));
    const auto* bytes = reinterpret_cast<const uint8_t*>(m_prefix.data());
    media::ProgramStreamMap map;
    if (media::FindProgramStreamMap(bytes, m_prefix.size(), map)) {
        for (const media::ProgramStreamMapEntry& entry : map.entries) {
            NoteStreamType(entry.streamType, -1);
        }
        return;
    }
    // Writers that knew no stream type for AAC put it, ADTS-framed, in an MPEG audio stream and
    // name it in no map.
    size_t length = 0;
    const uint8_t* audio = FirstProgramAudioPayload(bytes, m_prefix.size(), length);
    if (audio != nullptr && AudioOfPayload(audio, length) == AV_CODEC_ID_AAC) {
        m_unmappedAudio = AV_CODEC_ID_AAC;
        return;
    }
    std::vector<TransportStreamEntry> entries;
    if (FindTransportProgramMap(bytes, m_prefix.size(), entries)) {
        for (const TransportStreamEntry& entry : entries) {
            NoteStreamType(entry.streamType, entry.pid);
        }
        for (const TransportStreamEntry& entry : entries) {
            NotePrivatePictures(entry, bytes);
        }
    }
}

// Pictures in private data (MJPEG as FFmpeg's muxer writes it) are known by their first bytes.
void AvPacketSource::NotePrivatePictures(const TransportStreamEntry& entry, const uint8_t* bytes)
{
    if (entry.streamType != kPrivateDataType || m_mappedVideo != AV_CODEC_ID_NONE) {
        return;
    }
    size_t length = 0;
    const uint8_t* payload = FirstTransportPayload(bytes, m_prefix.size(), entry.pid, length);
    const AVCodecID video = payload != nullptr ? VideoOfPayload(payload, length) : AV_CODEC_ID_NONE;
    if (video != AV_CODEC_ID_NONE) {
        m_mappedVideo = video;
        m_mappedVideoPid = entry.pid;
    }
}

// An AVI header may declare raw pictures (no codec tag) over coded ones, as FFmpeg writes H.265
// into AVI: the first picture tells, and the demuxer starts again from the first.
bool AvPacketSource::TypeRawPictures()
{
    AVStream* stream = m_format->streams[m_videoIndex];
    AVCodecParameters* par = stream->codecpar;
    if (par->codec_id != AV_CODEC_ID_RAWVIDEO || par->codec_tag != 0) {
        return true;
    }
    AVPacket* packet = av_packet_alloc();
    if (packet == nullptr) {
        return false;
    }
    int read = 0;
    while ((read = av_read_frame(m_format, packet)) >= 0 && packet->stream_index != m_videoIndex) {
        av_packet_unref(packet);
    }
    const AVCodecID coded = read >= 0
                                ? VideoOfPayload(packet->data, static_cast<size_t>(packet->size))
                                : AV_CODEC_ID_NONE;
    av_packet_free(&packet);
    if (coded != AV_CODEC_ID_NONE) {
        par->codec_id = coded;
    }
    const int64_t first = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    return av_seek_frame(m_format, m_videoIndex, first, AVSEEK_FLAG_BACKWARD) >= 0;
}

// A program or transport stream cut in the middle of a video PES packet (a recording whose
// writer stopped mid-picture) ends with part of a picture, which libavformat hands on as if it
// were whole.
void AvPacketSource::LookForCutEnd()
{
    const auto* head = reinterpret_cast<const uint8_t*>(m_prefix.data());
    const bool program = m_prefix.size() >= 4 && head[0] == 0 && head[1] == 0 && head[2] == 1 &&
                         head[3] == media::PS_PACK_ID;
    const bool transport =
        m_prefix.size() > kTsPacketSize && head[0] == kTsSync && head[kTsPacketSize] == kTsSync;
    const int64_t size = m_reader->Size();
    if (!m_reader->IsSeekable() || size <= 0 || (!program && !transport)) {
        return;
    }
    const int64_t resume = m_reader->Position();
    std::vector<uint8_t> tail(static_cast<size_t>(std::min(size, kTailBytes)));
    int filled = 0;
    if (m_reader->Seek(size - static_cast<int64_t>(tail.size()), SEEK_SET) >= 0) {
        int read = 0;
        while (filled < static_cast<int>(tail.size()) &&
               (read = m_reader->Read(&tail[filled], static_cast<int>(tail.size()) - filled)) > 0) {
            filled += read;
        }
    }
    if (program) {
        const uint8_t cut = media::PsCutPacketId(tail.data(), static_cast<size_t>(filled));
        m_endsInsideAPicture = cut >= media::PS_FIRST_VIDEO_ID && cut <= kLastVideoId;
    } else {
        m_cutPids = TransportCutPids(tail.data(), static_cast<size_t>(filled));
    }
    m_reader->Seek(resume, SEEK_SET);
}

void AvPacketSource::NoteStreamType(uint8_t streamType, int pid)
{
    const AVCodecID audio = HeaderAudioCodec(media::AudioCodecOfStreamType(streamType));
    if (audio != AV_CODEC_ID_NONE && m_mappedAudio == AV_CODEC_ID_NONE) {
        m_mappedAudio = audio;
        m_mappedAudioPid = pid;
    }
    if (media::VideoCodecOfStreamType(streamType) == VIDEO_MJPEG &&
        m_mappedVideo == AV_CODEC_ID_NONE) {
        m_mappedVideo = AV_CODEC_ID_MJPEG;
        m_mappedVideoPid = pid;
    }
}

// A transport stream's untyped streams get their codec before the streams are analysed.
void AvPacketSource::TypeTransportStreams()
{
    for (unsigned i = 0; i < m_format->nb_streams; ++i) {
        AVCodecParameters* par = m_format->streams[i]->codecpar;
        const int pid = m_format->streams[i]->id;
        if (m_mappedAudioPid >= 0 && pid == m_mappedAudioPid) {
            par->codec_type = AVMEDIA_TYPE_AUDIO;
            par->codec_id = m_mappedAudio;
        } else if (m_mappedVideoPid >= 0 && pid == m_mappedVideoPid) {
            par->codec_type = AVMEDIA_TYPE_VIDEO;
            par->codec_id = m_mappedVideo;
        }
    }
}

// What the demuxer cannot know of the forced codecs: rate, channels and coded sample size.
void AvPacketSource::DescribeMappedAudio(AVCodecParameters* audio, const Options& options)
{
    if (audio->codec_id != m_mappedAudio || m_mappedAudio == AV_CODEC_ID_NONE) {
        return;
    }
    const int rate = m_mappedAudio == AV_CODEC_ID_ADPCM_G722 ? kG722Rate
                     : options.audioSampleRate > 0           ? options.audioSampleRate
                                                             : kNarrowBandRate;
    audio->sample_rate = rate;
    av_channel_layout_uninit(&audio->ch_layout);
    av_channel_layout_default(&audio->ch_layout,
                              options.audioChannels > 0 ? options.audioChannels : 1);
    if (m_mappedAudio == AV_CODEC_ID_ADPCM_G726) {
        audio->bits_per_coded_sample = kG726Bits;
        audio->bit_rate = int64_t{kNarrowBandRate} * kG726Bits;
    } else if (m_mappedAudio == AV_CODEC_ID_ADPCM_G722) {
        audio->bits_per_coded_sample = 8;
    }
}

std::unique_ptr<AvPacketSource> AvPacketSource::Open(std::unique_ptr<ByteReader> reader,
                                                     const Options& options)
{
    std::unique_ptr<AvPacketSource> source(new AvPacketSource);
    source->m_reader = std::move(reader);
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    if (buffer == nullptr) {
        return nullptr;
    }
    source->m_io =
        avio_alloc_context(buffer, kIoBufferSize, 0, source.get(), &ReadCallback, nullptr,
                           source->m_reader->IsSeekable() ? &SeekCallback : nullptr);
    source->m_format = avformat_alloc_context();
    if (source->m_io == nullptr || source->m_format == nullptr) {
        if (source->m_io == nullptr) {
            av_free(buffer);
        }
        return nullptr;
    }
    source->m_format->pb = source->m_io;
    source->m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (options.live) {
        source->m_format->probesize = kLiveProbeBytes;
        source->m_format->max_analyze_duration = kLiveAnalyzeUs;
    }
    source->LookForPrivateTypes(options);
    source->LookForCutEnd();
    source->m_format->audio_codec_id =
        source->m_mappedAudio != AV_CODEC_ID_NONE ? source->m_mappedAudio : source->m_unmappedAudio;
    source->m_format->video_codec_id = source->m_mappedVideo;
    if (source->m_mappedVideo != AV_CODEC_ID_NONE) {
        source->m_format->max_probe_packets = kNamedCodecProbePackets;
    }
    const AVInputFormat* forced =
        options.formatName.empty() ? nullptr : av_find_input_format(options.formatName.c_str());
    AVDictionary* openOptions = nullptr;
    // A live source opens on what has come: it waits for no later map.
    if (!options.live) {
        media::ReadEveryProgramMap(&openOptions);
    }
    // On failure avformat_open_input frees the context it was given.
    const int opened = avformat_open_input(&source->m_format, nullptr, forced, &openOptions);
    av_dict_free(&openOptions);
    if (opened < 0) {
        // The libraries' words for what they could not read (a damaged or missing index) are
        // the cause the refusal of the source is told with.
        NoteLibraryFailure(FailedStep::Read, opened);
        source->m_format = nullptr;
        return nullptr;
    }
    AVFormatContext* format = source->m_format;
    source->TypeTransportStreams();
    // Only pictures and sound are read, none of them behind the probe of another stream.
    source->m_streamsSeen = media::DiscardUnpassedStreams(*format, 0, &media::IsPictureOrSound);
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        source->DescribeMappedAudio(format->streams[i]->codecpar, options);
    }
    // The analysis decodes a few pictures to learn their reordering: one decoder thread does it
    // without starting and feeding a thread per core for each file opened.
    std::vector<AVDictionary*> probeOptions(format->nb_streams, nullptr);
    for (AVDictionary*& options : probeOptions) {
        av_dict_set(&options, "threads", "1", 0);
    }
    const int probed = avformat_find_stream_info(format, probeOptions.data());
    for (AVDictionary*& options : probeOptions) {
        av_dict_free(&options);
    }
    if (probed < 0) {
        NoteLibraryFailure(FailedStep::Read, probed);
        return nullptr;
    }
    // Program streams make their streams while being analysed.
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        source->DescribeMappedAudio(format->streams[i]->codecpar, options);
    }
    source->m_videoIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    source->m_audioIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (source->m_videoIndex < 0 && source->m_audioIndex < 0) {
        NoteLibraryFailure(FailedStep::Read, AVERROR_STREAM_NOT_FOUND);
        return nullptr;
    }
    if (source->m_videoIndex >= 0 && !(source->TypeRawPictures() && source->OpenAnnexB())) {
        return nullptr;
    }
    // Program and transport streams carry no promise that their clock runs on: joined
    // recordings and restarted encoders start it again.
    if ((format->iformat->flags & AVFMT_TS_DISCONT) != 0) {
        source->m_timeLine.emplace();
    }
    // A transport stream's cut is known by PID, its pictures' PID only now.
    const std::vector<uint16_t>& cut = source->m_cutPids;
    source->m_endsInsideAPicture =
        source->m_endsInsideAPicture ||
        (source->m_videoIndex >= 0 &&
         std::find(cut.begin(), cut.end(), format->streams[source->m_videoIndex]->id) != cut.end());
    return source;
}

bool AvPacketSource::OpenAnnexB()
{
    const AVStream* stream = m_format->streams[m_videoIndex];
    const AVCodecParameters* par = stream->codecpar;
    const bool lengthPrefixed = par->extradata_size > 0 && par->extradata[0] == 1;
    const char* filter = par->codec_id == AV_CODEC_ID_H264   ? "h264_mp4toannexb"
                         : par->codec_id == AV_CODEC_ID_HEVC ? "hevc_mp4toannexb"
                                                             : nullptr;
    if (!lengthPrefixed || filter == nullptr) {
        return true;
    }
    const AVBitStreamFilter* bsf = av_bsf_get_by_name(filter);
    if (bsf == nullptr || av_bsf_alloc(bsf, &m_annexB) < 0 ||
        avcodec_parameters_copy(m_annexB->par_in, par) < 0) {
        return false;
    }
    m_annexB->time_base_in = stream->time_base;
    if (av_bsf_init(m_annexB) < 0) {
        return false;
    }
    m_videoPar = m_annexB->par_out;
    return true;
}

AvPacketSource::~AvPacketSource()
{
    av_bsf_free(&m_annexB);
    avformat_close_input(&m_format);
    if (m_io != nullptr) {
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
}

const AVCodecParameters* AvPacketSource::Video() const
{
    if (m_videoIndex < 0) {
        return nullptr;
    }
    return m_videoPar != nullptr ? m_videoPar : m_format->streams[m_videoIndex]->codecpar;
}

const AVCodecParameters* AvPacketSource::Audio() const
{
    return m_audioIndex >= 0 ? m_format->streams[m_audioIndex]->codecpar : nullptr;
}

AVRational AvPacketSource::VideoTimeBase() const
{
    return m_videoIndex >= 0 ? m_format->streams[m_videoIndex]->time_base : AVRational{1, 90000};
}

AVRational AvPacketSource::AudioTimeBase() const
{
    return m_audioIndex >= 0 ? m_format->streams[m_audioIndex]->time_base : AVRational{1, 90000};
}

double AvPacketSource::FrameRate() const
{
    if (m_videoIndex < 0) {
        return 0.0;
    }
    const AVStream* video = m_format->streams[m_videoIndex];
    // An AVI header's rate steps its chunks, and writers put empty ones between the pictures
    // (twice the rate for copied B-pictures): the rate the pictures' own stamps show holds.
    const bool chunked = std::string(m_format->iformat->name) == "avi";
    const AVRational rate =
        video->avg_frame_rate.num > 0 && !(chunked && video->r_frame_rate.num > 0)
            ? video->avg_frame_rate
            : video->r_frame_rate;
    const double fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
    return fps > 0.5 && fps < 1000.0 ? fps : 0.0;
}

// libavformat's base rate is the lowest rate on which the stamps it has seen all fall. A variable
// rate's that is finer than any its container states (a camera that sends fewer pictures while
// nothing moves); a rate finer than the bound is taken for stamps that jitter, not for a step.
double AvPacketSource::TickRate() const
{
    const double average = FrameRate();
    if (m_videoIndex < 0) {
        return average;
    }
    const AVRational base = m_format->streams[m_videoIndex]->r_frame_rate;
    const double tick = base.num > 0 && base.den > 0 ? av_q2d(base) : 0.0;
    return tick > average && tick <= kMaxTickRate ? tick : average;
}

int32_t AvPacketSource::SysFormat() const
{
    const AVDictionaryEntry* brand = av_dict_get(m_format->metadata, "major_brand", nullptr, 0);
    return SysFormatOf(m_format->iformat->name, brand != nullptr ? brand->value : "");
}

int64_t AvPacketSource::DurationMs() const
{
    if (m_format->duration != AV_NOPTS_VALUE && m_format->duration > 0) {
        return m_format->duration / 1000;
    }
    return 0;
}

int AvPacketSource::ReadPacket(AVPacket* packet, bool& video)
{
    if (!m_timeLine) {
        return ReadStreamPacket(packet, video);
    }
    return m_timeLine->Next(
        packet, video,
        [this](AVPacket* next, bool& isVideo) { return ReadStreamPacket(next, isVideo); },
        VideoTimeBase(), AudioTimeBase());
}

int AvPacketSource::ReadStreamPacket(AVPacket* packet, bool& video)
{
    if (m_annexB != nullptr) {
        const int filtered = av_bsf_receive_packet(m_annexB, packet);
        if (filtered == 0) {
            video = true;
            return 0;
        }
    }
    for (;;) {
        const int result = av_read_frame(m_format, packet);
        if (result < 0) {
            return result;
        }
        m_streamsSeen =
            media::DiscardUnpassedStreams(*m_format, m_streamsSeen, &media::IsPictureOrSound);
        if (packet->stream_index == m_audioIndex) {
            video = false;
            return 0;
        }
        if (packet->stream_index != m_videoIndex) {
            av_packet_unref(packet);
            continue;
        }
        video = true;
        if (m_annexB == nullptr) {
            return 0;
        }
        if (av_bsf_send_packet(m_annexB, packet) < 0) {
            av_packet_unref(packet);
            return AVERROR_INVALIDDATA;
        }
        const int filtered = av_bsf_receive_packet(m_annexB, packet);
        if (filtered == 0) {
            return 0;
        }
        if (filtered != AVERROR(EAGAIN)) {
            // A picture whose NAL unit lengths are damaged cannot be split: it is reported as
            // read and lost, and the pictures after it decode as a decoder conceals them.
            packet->flags |= AV_PKT_FLAG_CORRUPT;
            return 0;
        }
    }
}

int64_t AvPacketSource::IndexedVideoPackets() const
{
    if (m_videoIndex < 0) {
        return 0;
    }
    AVStream* video = m_format->streams[m_videoIndex];
    // A header's count may include pictures that the index leaves out: AVI writers count the
    // empty chunks where pictures wait for sound that starts before them (AAC's priming), and
    // index only the chunks that hold pictures.
    const int entries = avformat_index_get_entries_count(video);
    const int64_t declared = std::max<int64_t>(video->nb_frames, 0);
    return entries > 0 ? std::min<int64_t>(declared, entries) : declared;
}

double AvPacketSource::ReadFraction() const
{
    const int64_t size = m_reader->Size();
    return size > 0 ? std::clamp(static_cast<double>(m_reader->Position()) / size, 0.0, 1.0) : 0.0;
}

}  // namespace trevox
