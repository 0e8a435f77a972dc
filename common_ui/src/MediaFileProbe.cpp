#include "MediaFileProbe.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <QFile>

#include "media/MediaHeader.h"
#include "media/MediaHeaderReader.h"
#include "media/rec/SeiMetadata.h"
#include "media/rec/WallClock.h"

namespace pendula {
namespace {

struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using FormatContext = std::unique_ptr<AVFormatContext, FormatCloser>;

int VideoCode(AVCodecID id)
{
    switch (id) {
        case AV_CODEC_ID_H264:
            return 1;
        case AV_CODEC_ID_MPEG2VIDEO:
            return 2;
        case AV_CODEC_ID_MPEG4:
            return 3;
        case AV_CODEC_ID_MJPEG:
            return 4;
        case AV_CODEC_ID_HEVC:
            return 5;
        default:
            return 0;
    }
}

int AudioCode(AVCodecID id)
{
    switch (id) {
        case AV_CODEC_ID_MP2:
        case AV_CODEC_ID_MP3:
            return 0x2000;
        case AV_CODEC_ID_AAC:
            return 0x2001;
        case AV_CODEC_ID_AMR_NB:
            return 0x3000;
        case AV_CODEC_ID_PCM_S16LE:
        case AV_CODEC_ID_PCM_S16BE:
        case AV_CODEC_ID_PCM_U8:
            return 0x7001;
        case AV_CODEC_ID_PCM_MULAW:
            return 0x7110;
        case AV_CODEC_ID_PCM_ALAW:
            return 0x7111;
        case AV_CODEC_ID_ADPCM_G722:
            return 0x7221;
        case AV_CODEC_ID_ADPCM_G726:
        case AV_CODEC_ID_ADPCM_G726LE:
            return 0x7260;
        default:
            return 0;
    }
}

int ContainerCode(const char* formatName)
{
    const QString name = QString::fromLatin1(formatName);
    if (name == "mpeg" || name == "mpegvideo")
        return SYSTEM_MPEG2_PS;
    if (name == "mpegts")
        return SYSTEM_MPEG2_TS;
    if (name == "rtp")
        return SYSTEM_RTP;
    if (name.contains("mp4") || name.contains("3gp"))
        return SYSTEM_MP4;
    if (name == "avi")
        return SYSTEM_AVI;
    if (name == "asf")
        return SYSTEM_ASF;
    return SYSTEM_UNKNOWN;
}

// Our recordings open with the media header; the container follows it at byte 40.
bool ReadHeader(const QString& path, MediaHeader* header)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(MEDIA_HEADER_SIZE);
    return media::ReadMediaHeader(reinterpret_cast<const uint8_t*>(head.constData()),
                                  static_cast<std::size_t>(head.size()), *header);
}

// `probe`: learn the streams by reading and decoding the first packets.
FormatContext OpenContainer(const QString& path, bool skipHeader, bool probe)
{
    AVDictionary* options = nullptr;
    if (skipHeader)
        av_dict_set_int(&options, "skip_initial_bytes", MEDIA_HEADER_SIZE, 0);
    AVFormatContext* raw = nullptr;
    const QByteArray file = QFile::encodeName(path);
    const int opened = avformat_open_input(&raw, file.constData(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return nullptr;
    FormatContext context(raw);
    if (probe && avformat_find_stream_info(context.get(), nullptr) < 0)
        return nullptr;
    return context;
}

void ReadStreams(const AVFormatContext* context, _FA_FILE_INFO_* info)
{
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        const AVCodecParameters* codec = stream->codecpar;
        if (codec->codec_type == AVMEDIA_TYPE_VIDEO && info->nVideoCodec == 0) {
            info->nVideoCodec = VideoCode(codec->codec_id);
            info->nWidth = codec->width;
            info->nHeight = codec->height;
            const AVRational rate =
                stream->avg_frame_rate.num ? stream->avg_frame_rate : stream->r_frame_rate;
            info->nFrameRate = rate.den ? static_cast<int32_t>(std::lround(av_q2d(rate))) : 0;
        } else if (codec->codec_type == AVMEDIA_TYPE_AUDIO && info->nAudioCodec == 0) {
            info->nAudioCodec = AudioCode(codec->codec_id);
        }
    }
    if (context->duration > 0)
        info->nDurationMs = context->duration / (AV_TIME_BASE / 1000);
}

// The end of a recording is read from its last key frames; this much of the file's tail is enough
// for several of them at any bit rate the recorders use.
constexpr int64_t kTailBytes = 4 * 1024 * 1024;
// How far into the file the first key frame of a recording is looked for.
constexpr int kHeadPackets = 600;

bool RecorderTimeMs(const media::RecorderTime& t, uint64_t* ms)
{
    const QDateTime time(QDate(t.year, t.month, t.day),
                         QTime(t.hour, t.minute, t.second, t.millisecond), Qt::UTC);
    if (!time.isValid() || time.toMSecsSinceEpoch() < 0)
        return false;
    *ms = static_cast<uint64_t>(time.toMSecsSinceEpoch());
    return true;
}

// The video packets of one stream in file order, with the records of each key frame.
class VideoScan {
public:
    VideoScan(AVFormatContext* context, int stream, media::NalCodec codec)
        : m_context(context), m_stream(stream), m_codec(codec)
    {
        const AVRational rate = context->streams[stream]->avg_frame_rate;
        m_frameMs = rate.num > 0 ? 1000.0 * rate.den / rate.num : 40.0;
        m_timeBase = av_q2d(context->streams[stream]->time_base) * 1000.0;
    }

    // The next video packet; false at the end of the file or `limit` packets on.
    bool Next(int* limit)
    {
        AVPacket* packet = av_packet_alloc();
        bool got = false;
        while (!got && (limit == nullptr || (*limit)-- > 0) &&
               av_read_frame(m_context, packet) >= 0) {
            if (packet->stream_index == m_stream) {
                Take(packet);
                got = true;
            }
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        return got;
    }

    bool keyFrame = false;
    media::RecordingMetadata metadata;  // of the last key frame read
    uint64_t keyTimeMs = 0;             // recorder time of the last key frame that carried one
    bool hasKeyTime = false;
    double sinceKeyMs = 0;  // how far the latest picture lies after that key frame

private:
    void Take(const AVPacket* packet)
    {
        keyFrame = (packet->flags & AV_PKT_FLAG_KEY) != 0;
        const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        ++m_framesSinceKey;
        if (keyFrame) {
            metadata = media::RecordingMetadata();
            media::ReadAccessUnitMetadata(m_codec, packet->data, static_cast<size_t>(packet->size),
                                          metadata);
            uint64_t ms = 0;
            if (metadata.recorderTime && RecorderTimeMs(*metadata.recorderTime, &ms)) {
                keyTimeMs = ms;
                hasKeyTime = true;
                m_keyPts = pts;
                m_framesSinceKey = 0;
                sinceKeyMs = 0;
            }
            return;
        }
        // Program streams leave many pictures without a time stamp; their count gives the time.
        const double offset = pts != AV_NOPTS_VALUE && m_keyPts != AV_NOPTS_VALUE
                                  ? static_cast<double>(pts - m_keyPts) * m_timeBase
                                  : m_framesSinceKey * m_frameMs;
        sinceKeyMs = std::max(sinceKeyMs, offset);
    }

    AVFormatContext* m_context;
    int m_stream;
    media::NalCodec m_codec;
    double m_frameMs = 40.0;
    double m_timeBase = 0;
    int64_t m_keyPts = AV_NOPTS_VALUE;
    int m_framesSinceKey = 0;
};

// Our extensions ride in the first key frame of H.264 and H.265 video; the end time comes from the
// key frames of the file's tail.
void ReadRecording(AVFormatContext* context, RecordingFacts* facts)
{
    const int stream = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0)
        return;
    const AVCodecID id = context->streams[stream]->codecpar->codec_id;
    if (id != AV_CODEC_ID_H264 && id != AV_CODEC_ID_HEVC)
        return;
    VideoScan scan(context, stream,
                   id == AV_CODEC_ID_H264 ? media::NalCodec::H264 : media::NalCodec::H265);
    int limit = kHeadPackets;
    while (scan.Next(&limit) && !scan.keyFrame) {
    }
    if (!scan.keyFrame)
        return;
    facts->fisheye = scan.metadata.fisheye;
    facts->encrypted = scan.metadata.encryption.has_value();
    if (!scan.hasKeyTime)
        return;
    facts->hasRecorderTime = true;
    facts->beginMs = scan.keyTimeMs;
    const int64_t size = context->pb != nullptr ? avio_size(context->pb) : -1;
    if (size > kTailBytes)
        av_seek_frame(context, -1, size - kTailBytes, AVSEEK_FLAG_BYTE | AVSEEK_FLAG_ANY);
    while (scan.Next(nullptr)) {
    }
    facts->endMs =
        std::max(facts->beginMs, scan.keyTimeMs + static_cast<uint64_t>(scan.sinceKeyMs));
}

}  // namespace

bool ProbeMediaFile(const QString& path, MediaFileFacts* facts)
{
    MediaHeader header;
    facts->hasMediaHeader = ReadHeader(path, &header);
    facts->headerSystemFormat = facts->hasMediaHeader ? header.systemFormat : 0;
    FormatContext context = OpenContainer(path, facts->hasMediaHeader, true);
    if (!context)
        return false;
    facts->streams = _FA_FILE_INFO_();
    facts->streams.nSystemFormat =
        facts->hasMediaHeader ? facts->headerSystemFormat : ContainerCode(context->iformat->name);
    ReadStreams(context.get(), &facts->streams);
    facts->recording = RecordingFacts();
    ReadRecording(context.get(), &facts->recording);
    const AVDictionaryEntry* created = av_dict_get(context->metadata, "creation_time", nullptr, 0);
    facts->creationTime =
        created ? QDateTime::fromString(QString::fromLatin1(created->value), Qt::ISODateWithMs)
                : QDateTime();
    return facts->streams.nVideoCodec != 0 || facts->streams.nAudioCodec != 0 ||
           context->nb_streams > 0;
}

// Only our recordings carry the marks, in H.264 and H.265 video; other files are plain. Streams
// are taken as the packets make them known (a program stream announces none before), so that
// nothing is decoded to learn about them.
bool ReadFirstKeyFrameMarks(const QString& path, RecordingFacts* marks)
{
    MediaHeader header;
    FormatContext context = OpenContainer(path, ReadHeader(path, &header), false);
    if (!context)
        return false;
    *marks = RecordingFacts();
    AVPacket* packet = av_packet_alloc();
    for (int limit = kHeadPackets;
         limit > 0 && packet != nullptr && av_read_frame(context.get(), packet) >= 0; --limit) {
        const AVCodecParameters* codec = context->streams[packet->stream_index]->codecpar;
        const bool keyFrame =
            codec->codec_type == AVMEDIA_TYPE_VIDEO && (packet->flags & AV_PKT_FLAG_KEY) != 0;
        if (keyFrame &&
            (codec->codec_id == AV_CODEC_ID_H264 || codec->codec_id == AV_CODEC_ID_HEVC)) {
            media::RecordingMetadata metadata;
            media::ReadAccessUnitMetadata(
                codec->codec_id == AV_CODEC_ID_H264 ? media::NalCodec::H264 : media::NalCodec::H265,
                packet->data, static_cast<size_t>(packet->size), metadata);
            marks->fisheye = metadata.fisheye;
            marks->encrypted = metadata.encryption.has_value();
        }
        av_packet_unref(packet);
        if (keyFrame)
            break;
    }
    av_packet_free(&packet);
    return context->nb_streams > 0;
}

// The recorder time carried in the video; without it the container's creation time and its
// duration give the range.
bool ReadRecorderTimeRange(const QString&, const MediaFileFacts& facts, uint64_t* beginMs,
                           uint64_t* endMs)
{
    if (facts.recording.hasRecorderTime) {
        *beginMs = facts.recording.beginMs;
        *endMs = facts.recording.endMs;
        return true;
    }
    if (!facts.creationTime.isValid() || facts.creationTime.toMSecsSinceEpoch() < 0)
        return false;
    // Recorder times are a recorder's wall clock; the container's creation time is UTC, so it is
    // taken at the local wall clock, as the playback layer shows the same file's pictures.
    const int64_t wallMs = media::LocalWallClockMs(facts.creationTime.toMSecsSinceEpoch());
    if (wallMs < 0)
        return false;
    *beginMs = static_cast<uint64_t>(wallMs);
    *endMs = *beginMs + static_cast<uint64_t>(std::max<int64_t>(facts.streams.nDurationMs, 0));
    return true;
}

}  // namespace pendula
