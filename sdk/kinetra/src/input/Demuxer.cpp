/*
 * Opens a medium with libavformat on top of a ByteSource and hands out the packets of one video
 * and one audio stream. Open builds the contexts, reads the first bytes ahead to look for G.711
 * audio, opens the container and then picks the streams. ReadCallback and SeekCallback stand
 * between libavformat and the source, replaying the bytes read ahead and holding a live opening to
 * its budget. OpenVideo takes over the findings of an earlier probe and falls back to Open when
 * the container does not bear them out.
 */
#include "input/Demuxer.h"

#include <algorithm>
#include <cstring>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/parseutils.h>
}

#include "Kinetra.h"
#include "media/LaterProgramMaps.h"
#include "media/MediaHeader.h"
#include "media/ps/ProgramStreamMap.h"
#include "media/ps/StreamTypes.h"

namespace kinetra {
namespace {

constexpr int kIoBufferSize = 64 * 1024;
constexpr int64_t kLiveProbeBytes = int64_t{512} * 1024;
constexpr int64_t kLiveAnalyzeUs = 1000000;
// A live stream that shows nothing playable in this many bytes is not one: without the limit a
// demuxer fed garbage would wait for a sync byte for ever.
constexpr int64_t kLiveOpenBudget = int64_t{4} * 1024 * 1024;
// Where the program stream map is looked for: the writers put it at the start.
constexpr size_t kMapSearchBytes = 64 * 1024;
constexpr int kG711SampleRate = 8000;

}  // namespace

int Demuxer::ReadCallback(void* opaque, uint8_t* buffer, int size)
{
    auto* self = static_cast<Demuxer*>(opaque);
    // Exactly 0 means a live opening has used up its bytes; -1, no limit, passes.
    if (self->m_openBudget == 0) {
        return AVERROR_INVALIDDATA;
    }
    if (self->m_prefixPos < self->m_prefix.size()) {
        // A short count is fine, as libavformat asks again: with 65000 of 65536 bytes read, a
        // request for 4096 gets the last 536 and the next one goes to the source.
        const size_t count = std::min(self->m_prefix.size() - self->m_prefixPos,
                                      static_cast<size_t>(std::max(size, 0)));
        std::memcpy(buffer, self->m_prefix.data() + self->m_prefixPos, count);
        self->m_prefixPos += count;
        return static_cast<int>(count);
    }
    const int read = self->m_source->Read(buffer, size);
    if (read > 0 && self->m_openBudget > 0) {
        // Held at 0 because a negative budget would mean no limit: 1000 bytes left and 4096 read
        // would give -3096.
        self->m_openBudget = std::max<int64_t>(0, self->m_openBudget - read);
    }
    return read;
}

int64_t Demuxer::SeekCallback(void* opaque, int64_t offset, int whence)
{
    auto* self = static_cast<Demuxer*>(opaque);
    // AVSEEK_SIZE only asks for the size and moves nothing, so the bytes read ahead stay in use.
    if ((whence & AVSEEK_SIZE) == 0 && self->m_prefixPos < self->m_prefix.size()) {
        // The source stands after the bytes looked at first; those not yet read count back.
        if ((whence & ~AVSEEK_FORCE) == SEEK_CUR) {
            // With 65536 bytes read ahead and 10000 of them used, libavformat stands at 10000 but
            // the source at 65536: a seek by 100 becomes 100 - 55536 = -55436 and lands on 10100.
            offset -= static_cast<int64_t>(self->m_prefix.size() - self->m_prefixPos);
        }
        // From here on reads must come from the new position, so the rest of the prefix is given
        // up.
        self->m_prefixPos = self->m_prefix.size();
    }
    return self->m_source->Seek(offset, whence);
}

void Demuxer::LookForG711()
{
    m_prefix.resize(kMapSearchBytes);
    const int read = m_source->Read(m_prefix.data(), static_cast<int>(m_prefix.size()));
    // An error code becomes an empty prefix; libavformat's first read then goes straight to the
    // source.
    m_prefix.resize(static_cast<size_t>(std::max(read, 0)));
    m_prefixPos = 0;
    media::ProgramStreamMap map;
    if (!media::FindProgramStreamMap(m_prefix.data(), m_prefix.size(), map)) {
        return;
    }
    for (const media::ProgramStreamMapEntry& entry : map.entries) {
        const uint16_t codec = media::AudioCodecOfStreamType(entry.streamType);
        if (codec == AUDIO_G711_ALAW || codec == AUDIO_G711_ULAW) {
            // The first G.711 entry of the map decides the codec for the whole medium.
            m_g711 = codec == AUDIO_G711_ALAW ? AV_CODEC_ID_PCM_ALAW : AV_CODEC_ID_PCM_MULAW;
            return;
        }
    }
}

// G.711 as recorders write it, until a media header says otherwise; a stream without a rate and
// channels would not even be chosen.
void Demuxer::GiveG711Defaults()
{
    for (unsigned i = 0; i < m_format->nb_streams; ++i) {
        AVCodecParameters* codec = m_format->streams[i]->codecpar;
        // The second test matters when the map named no G.711: m_g711 is then AV_CODEC_ID_NONE and
        // would match streams of unknown codec.
        if (codec->codec_id != m_g711 || m_g711 == AV_CODEC_ID_NONE) {
            continue;
        }
        if (codec->sample_rate <= 0) {
            codec->sample_rate = kG711SampleRate;
        }
        if (codec->ch_layout.nb_channels <= 0) {
            av_channel_layout_uninit(&codec->ch_layout);
            av_channel_layout_default(&codec->ch_layout, 1);
        }
    }
}

void Demuxer::SetAudioFormat(int sampleRate, int channels)
{
    AVStream* audio = AudioStream();
    // Only audio that the map named as G.711 is changed; any other codec keeps the format
    // libavformat found.
    if (audio == nullptr || m_g711 == AV_CODEC_ID_NONE || audio->codecpar->codec_id != m_g711) {
        return;
    }
    if (sampleRate > 0) {
        audio->codecpar->sample_rate = sampleRate;
    }
    if (channels > 0) {
        av_channel_layout_uninit(&audio->codecpar->ch_layout);
        av_channel_layout_default(&audio->codecpar->ch_layout, channels);
    }
}

std::unique_ptr<Demuxer> Demuxer::Create(std::shared_ptr<ByteSource> source, bool live)
{
    std::unique_ptr<Demuxer> demuxer(new Demuxer);
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    if (buffer == nullptr) {
        return nullptr;
    }
    // The callbacks get the raw pointer, which stays good because the object is on the heap and
    // cannot be copied or moved. A null seek callback tells libavformat that the source cannot
    // seek.
    demuxer->m_io = avio_alloc_context(buffer, kIoBufferSize, 0, demuxer.get(), &ReadCallback,
                                       nullptr, source->IsSeekable() ? &SeekCallback : nullptr);
    if (demuxer->m_io == nullptr) {
        // The buffer belongs to the I/O context only once that exists; until then it is freed
        // here.
        av_free(buffer);
        return nullptr;
    }
    demuxer->m_source = std::move(source);
    demuxer->m_format = avformat_alloc_context();
    if (demuxer->m_format == nullptr) {
        return nullptr;
    }
    demuxer->m_format->pb = demuxer->m_io;
    // With custom I/O avformat_close_input leaves m_io alone, so the destructor frees it.
    demuxer->m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (live) {
        demuxer->m_openBudget = kLiveOpenBudget;
        demuxer->m_format->probesize = kLiveProbeBytes;
        demuxer->m_format->max_analyze_duration = kLiveAnalyzeUs;
    }
    return demuxer;
}

bool Demuxer::OpenContainer(const AVInputFormat* format)
{
    AVDictionary* options = nullptr;
    // A live stream (one with an opening budget) opens on what has come: it waits for no later map.
    if (m_openBudget < 0) {
        media::ReadEveryProgramMap(&options);
    }
    // On failure avformat_open_input frees the context it was given.
    const int opened = avformat_open_input(&m_format, nullptr, format, &options);
    av_dict_free(&options);
    if (opened < 0) {
        m_format = nullptr;
        return false;
    }
    return true;
}

bool Demuxer::Probe()
{
    if (avformat_find_stream_info(m_format, nullptr) < 0) {
        return false;
    }
    GiveG711Defaults();
    // Without a matching stream these return a negative error code, not necessarily -1, so the
    // indices are tested with >= 0. One stream of either kind is enough.
    m_videoIndex = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    m_audioIndex = av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    return m_videoIndex >= 0 || m_audioIndex >= 0;
}

bool Demuxer::TakeVideo(const VideoProbe& probe)
{
    // With AVFMTCTX_NOHEADER streams turn up only as packets are read, so the probed index may
    // mean nothing yet.
    if ((m_format->ctx_flags & AVFMTCTX_NOHEADER) != 0 || probe.codec == nullptr ||
        probe.index < 0 || probe.index >= static_cast<int>(m_format->nb_streams)) {
        return false;
    }
    AVStream* stream = m_format->streams[probe.index];
    if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO ||
        stream->codecpar->codec_id != probe.codec->codec_id) {
        return false;
    }
    // What the probe learnt by decoding (the reordering delay among it) shapes the time stamps
    // libavformat gives the packets: both readings must see the same ones.
    if (avcodec_parameters_copy(stream->codecpar, probe.codec.get()) < 0) {
        return false;
    }
    m_videoIndex = probe.index;
    return true;
}

std::unique_ptr<Demuxer> Demuxer::Open(std::shared_ptr<ByteSource> source,
                                       const std::string& formatName, bool live, uint32_t& error)
{
    // The code is set ahead of the steps it stands for, so each early return already carries the
    // right one.
    error = KNTR4_ERR_MEMORY;
    std::unique_ptr<Demuxer> demuxer = Create(std::move(source), live);
    if (!demuxer) {
        return nullptr;
    }
    // Has to come before the container is opened: these bytes must be in the prefix when
    // libavformat first reads, and the codec found is set on the context below.
    demuxer->LookForG711();
    // libavformat takes the audio ids of a program stream for MPEG audio; the stream map says
    // which are G.711, and forcing the codec also keeps the MPEG audio parser off them.
    demuxer->m_format->audio_codec_id = demuxer->m_g711;
    const AVInputFormat* forced =
        formatName.empty() ? nullptr : av_find_input_format(formatName.c_str());
    error = KNTR4_ERR_FORMAT;
    if (!demuxer->OpenContainer(forced) || !demuxer->Probe()) {
        return nullptr;
    }
    // The opening is over: without this, playback of a live stream would stop once the rest of the
    // budget was read.
    demuxer->m_openBudget = -1;
    error = KNTR4_ERR_NONE;
    return demuxer;
}

std::unique_ptr<Demuxer> Demuxer::OpenVideo(std::shared_ptr<ByteSource> source,
                                            const std::string& formatName, const VideoProbe& probe,
                                            uint32_t& error)
{
    error = KNTR4_ERR_MEMORY;
    // The source is shared here, not moved, because the fallback below still needs it.
    std::unique_ptr<Demuxer> demuxer = Create(source, false);
    if (!demuxer) {
        return nullptr;
    }
    error = KNTR4_ERR_FORMAT;
    if (!demuxer->OpenContainer(probe.format)) {
        return nullptr;
    }
    if (!demuxer->TakeVideo(probe)) {
        // The failed attempt has already read from the source, so Open must start again at byte 0.
        // If that seek fails the result is null, with KNTR4_ERR_FORMAT still set.
        return source->Seek(0, SEEK_SET) == 0 ? Open(std::move(source), formatName, false, error)
                                              : nullptr;
    }
    error = KNTR4_ERR_NONE;
    return demuxer;
}

VideoProbe Demuxer::ProbedVideo() const
{
    VideoProbe probe;
    probe.format = m_format->iformat;
    probe.frameRate = FrameRate();
    const AVStream* video = VideoStream();
    AVCodecParameters* codec = video != nullptr ? avcodec_parameters_alloc() : nullptr;
    // Without video, or without memory, the probe goes back with a null codec, which TakeVideo
    // refuses; OpenVideo then probes for itself.
    if (codec == nullptr || avcodec_parameters_copy(codec, video->codecpar) < 0) {
        avcodec_parameters_free(&codec);
        return probe;
    }
    probe.index = video->index;
    probe.codec = std::shared_ptr<const AVCodecParameters>(
        codec, [](AVCodecParameters* p) { avcodec_parameters_free(&p); });
    return probe;
}

Demuxer::~Demuxer()
{
    // The container is closed first, as it still points at m_io. The buffer is freed through m_io
    // because libavformat may have replaced the one Create allocated, and avio_context_free does
    // not free it.
    avformat_close_input(&m_format);
    if (m_io != nullptr) {
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
}

AVStream* Demuxer::VideoStream() const
{
    return m_videoIndex >= 0 ? m_format->streams[m_videoIndex] : nullptr;
}

AVStream* Demuxer::AudioStream() const
{
    return m_audioIndex >= 0 ? m_format->streams[m_audioIndex] : nullptr;
}

bool Demuxer::ReadPacket(AVPacket* packet)
{
    while (av_read_frame(m_format, packet) >= 0) {
        if (packet->stream_index == m_videoIndex || packet->stream_index == m_audioIndex) {
            return true;
        }
        // Packets of other streams are released here, so the caller has to unref only those it is
        // given.
        av_packet_unref(packet);
    }
    return false;
}

bool Demuxer::SeeksByByte() const
{
    const std::string name = m_format->iformat->name;
    return name == "mpeg" || name == "mpegts";
}

bool Demuxer::SeekByte(int64_t pos)
{
    // Stream -1, as a byte position belongs to no stream's time base.
    return av_seek_frame(m_format, -1, pos, AVSEEK_FLAG_BYTE) >= 0;
}

bool Demuxer::SeekVideo(int64_t pts)
{
    // Without video the audio stream leads, and `pts` is then in its time base, as StartPts gives
    // it.
    const int index = m_videoIndex >= 0 ? m_videoIndex : m_audioIndex;
    // With `pts` as both target and upper bound the seek may not land after it; the older call is
    // a second try for when this one fails.
    return avformat_seek_file(m_format, index, INT64_MIN, pts, pts, 0) >= 0 ||
           av_seek_frame(m_format, index, pts, AVSEEK_FLAG_BACKWARD) >= 0;
}

bool Demuxer::Rewind()
{
    return SeeksByByte() ? SeekByte(0) : SeekVideo(StartPts());
}

bool Demuxer::IsStillPicture() const
{
    // libavformat's image readers: "image2" for named files, "<codec>_pipe" for probed bytes.
    const std::string name = m_format->iformat->name;
    const std::string pipe = "_pipe";
    // The name must be longer than the suffix: "png_pipe" has 8 characters, and its last 5, from
    // position 3, are compared.
    return name == "image2" || (name.size() > pipe.size() &&
                                name.compare(name.size() - pipe.size(), pipe.size(), pipe) == 0);
}

int64_t Demuxer::DurationMs() const
{
    if (m_format->duration != AV_NOPTS_VALUE && m_format->duration > 0) {
        // The container's duration is in microseconds: 12345678 gives 12345 ms.
        return m_format->duration / 1000;
    }
    // Never null on a demuxer that Open or OpenVideo returned, as both succeed only with a stream
    // chosen.
    const AVStream* stream = VideoStream() != nullptr ? VideoStream() : AudioStream();
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        // The stream's duration counts in its own time base: 900000 at 1/90000 gives 10000 ms.
        return av_rescale_q(stream->duration, stream->time_base, AVRational{1, 1000});
    }
    return 0;
}

int64_t Demuxer::StartPts() const
{
    const AVStream* stream = VideoStream() != nullptr ? VideoStream() : AudioStream();
    return stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
}

double Demuxer::FrameRate() const
{
    const AVStream* video = VideoStream();
    if (video != nullptr) {
        // The average rate comes first; r_frame_rate, which libavformat guesses from the time
        // stamps, stands in when there is none.
        const AVRational rate =
            video->avg_frame_rate.num > 0 ? video->avg_frame_rate : video->r_frame_rate;
        if (rate.num > 0 && rate.den > 0) {
            const double fps = av_q2d(rate);
            // A rate outside these bounds counts as unknown: 30000/1001 passes as 29.97, while
            // 90000/1 ends up as 25.
            if (fps > 0.5 && fps < 1000.0) {
                return fps;
            }
        }
    }
    return 25.0;
}

int64_t Demuxer::CreationTimeUs() const
{
    const AVDictionaryEntry* entry = av_dict_get(m_format->metadata, "creation_time", nullptr, 0);
    int64_t value = 0;
    // The result is in microseconds since 1970; a text that cannot be parsed counts as absent.
    if (entry == nullptr || av_parse_time(&value, entry->value, 0) < 0) {
        return 0;
    }
    return value;
}

}  // namespace kinetra
