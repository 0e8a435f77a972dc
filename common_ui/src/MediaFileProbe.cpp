#include "MediaFileProbe.h"

#include <cmath>
#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <QFile>

#include "media/MediaHeader.h"
#include "media/MediaHeaderReader.h"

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

FormatContext OpenContainer(const QString& path, bool skipHeader)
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
    if (avformat_find_stream_info(context.get(), nullptr) < 0)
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

}  // namespace

bool ProbeMediaFile(const QString& path, MediaFileFacts* facts)
{
    MediaHeader header;
    facts->hasMediaHeader = ReadHeader(path, &header);
    facts->headerSystemFormat = facts->hasMediaHeader ? header.systemFormat : 0;
    FormatContext context = OpenContainer(path, facts->hasMediaHeader);
    if (!context)
        return false;
    facts->streams = _FA_FILE_INFO_();
    facts->streams.nSystemFormat =
        facts->hasMediaHeader ? facts->headerSystemFormat : ContainerCode(context->iformat->name);
    ReadStreams(context.get(), &facts->streams);
    const AVDictionaryEntry* created = av_dict_get(context->metadata, "creation_time", nullptr, 0);
    facts->creationTime =
        created ? QDateTime::fromString(QString::fromLatin1(created->value), Qt::ISODateWithMs)
                : QDateTime();
    return facts->streams.nVideoCodec != 0 || facts->streams.nAudioCodec != 0 ||
           context->nb_streams > 0;
}

// Recording-extension seam: the encryption descriptor of our recordings is read here.
bool ReadEncryption(const QString&, const MediaFileFacts&, bool* encrypted)
{
    *encrypted = false;
    return true;
}

// Recording-extension seam: the fisheye marking of our recordings is read here.
bool ReadFisheyeMarking(const QString&, const MediaFileFacts&, bool* fisheye)
{
    *fisheye = false;
    return true;
}

// Recording-extension seam: the recorder time carried in the video is read here; until then the
// container's creation time and its duration give the range.
bool ReadRecorderTimeRange(const QString&, const MediaFileFacts& facts, uint64_t* beginMs,
                           uint64_t* endMs)
{
    if (!facts.creationTime.isValid() || facts.creationTime.toMSecsSinceEpoch() < 0)
        return false;
    *beginMs = static_cast<uint64_t>(facts.creationTime.toMSecsSinceEpoch());
    *endMs = *beginMs + static_cast<uint64_t>(std::max<int64_t>(facts.streams.nDurationMs, 0));
    return true;
}

}  // namespace pendula
