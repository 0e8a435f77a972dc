/*
 * Turns a file of framed RTP packets into access units with time stamps. Open sets up an unpacker
 * and codec parameters for each stream it can handle, then reads ahead for the picture size and
 * rewinds. From then on ReadPacket pulls finished units from the two unpackers and feeds them more
 * records from the file while neither has one ready. Both streams share one file position, so
 * units come out in the order they complete, not sorted by time.
 */
#include "input/RtpFilePacketSource.h"

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/bsf.h>
#include <libavcodec/defs.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include "LayerCodes.h"
#include "Trevox.h"
#include "input/JpegRtpUnpacker.h"
#include "input/MediaDescription.h"
#include "media/nal/NalSyntax.h"
#include "media/rtp/RtpCodecFactory.h"
#include "media/sdp/SpsParser.h"

namespace trevox {
namespace {

constexpr uint8_t kInterleaveMark = '$';
constexpr uint8_t kH264Sps = 7;
constexpr uint8_t kJpegFrameHeader = 0xC0;
// The audio object type of AAC-LC, as the AudioSpecificConfig codes it.
constexpr int kAacLowComplexity = 2;
// Sampling frequency indices of ISO/IEC 14496-3 1.6.3.4.
constexpr int kAacRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                             22050, 16000, 12000, 11025, 8000,  7350};

AVCodecParameters* NewParameters(AVMediaType type, AVCodecID id)
{
    AVCodecParameters* par = avcodec_parameters_alloc();
    if (par != nullptr) {
        par->codec_type = type;
        par->codec_id = id;
    }
    return par;
}

// The AudioSpecificConfig of AAC-LC at the header's rate and channels: RTP carries none in band.
bool SetAacConfig(AVCodecParameters* par, int rate, int channels)
{
    // The config stores the rate as its index in the table, so a rate outside the table cannot be
    // described, and Open then leaves the sound out.
    const auto found = std::find(std::begin(kAacRates), std::end(kAacRates), rate);
    if (found == std::end(kAacRates)) {
        return false;
    }
    const int index = static_cast<int>(found - std::begin(kAacRates));
    // FFmpeg requires zeroed padding behind extradata, which its bit readers may run into;
    // extradata_size counts the two real bytes alone.
    par->extradata = static_cast<uint8_t*>(av_mallocz(2 + AV_INPUT_BUFFER_PADDING_SIZE));
    if (par->extradata == nullptr) {
        return false;
    }
    par->extradata_size = 2;
    // Five bits of object type, four of rate index, four of channels, so the index straddles the
    // bytes. For 44100 Hz stereo the index is 4 and the bytes are 0x12 0x10; for 8000 Hz mono it
    // is 11 and they are 0x15 0x88.
    par->extradata[0] = static_cast<uint8_t>((kAacLowComplexity << 3) | (index >> 1));
    par->extradata[1] = static_cast<uint8_t>(((index & 1) << 7) | (channels << 3));
    return true;
}

}  // namespace

// Sets up video, then audio, and drops the parameters of a stream that got no unpacker, so that a
// non-null Video() or Audio() means packets of that kind can be unpacked. The file is opened last,
// just before the search for the picture size that needs it. On an early return the destructor
// frees what was built so far.
std::unique_ptr<RtpFilePacketSource> RtpFilePacketSource::Open(const std::string& path,
                                                               const MediaHeader& header)
{
    MEDIA_INFO info;
    if (!DescribeRtpFile(path, header, info)) {
        return nullptr;
    }
    std::unique_ptr<RtpFilePacketSource> source(new RtpFilePacketSource);
    source->m_frameRate = info.fVideoFrameRate;
    source->m_durationMs = info.llDurationMs;
    const std::string videoName = header.videoCodec == VIDEO_MJPEG
                                      ? std::string("JPEG")
                                      : media::RtpEncodingName(header.videoCodec);
    source->m_video.unpacker = source->MakeVideoUnpacker(videoName);
    if (source->m_video.unpacker) {
        const AVCodecID id = header.videoCodec == VIDEO_H264   ? AV_CODEC_ID_H264
                             : header.videoCodec == VIDEO_H265 ? AV_CODEC_ID_HEVC
                                                               : AV_CODEC_ID_MJPEG;
        source->m_videoPar = NewParameters(AVMEDIA_TYPE_VIDEO, id);
        const AVBitStreamFilter* tables = av_bsf_get_by_name("mjpeg2jpeg");
        // The order matters: the filter's input parameters must be filled in between av_bsf_alloc
        // and av_bsf_init. An FFmpeg built without this filter yields null here, and the file is
        // then refused.
        if (id == AV_CODEC_ID_MJPEG &&
            (tables == nullptr || av_bsf_alloc(tables, &source->m_jpegTables) < 0 ||
             avcodec_parameters_copy(source->m_jpegTables->par_in, source->m_videoPar) < 0 ||
             av_bsf_init(source->m_jpegTables) < 0)) {
            return nullptr;
        }
    }
    const std::string audioName = media::RtpEncodingName(header.audioCodec);
    const AVCodecID audioId =
        header.audioCodec == AUDIO_AAC ? AV_CODEC_ID_AAC : HeaderAudioCodec(header.audioCodec);
    const int rate = header.audioSampleRate > 0 ? static_cast<int>(header.audioSampleRate) : 8000;
    const int channels = std::max<int>(header.audioChannels, 1);
    if (!audioName.empty() && audioId != AV_CODEC_ID_NONE) {
        AVCodecParameters* par = NewParameters(AVMEDIA_TYPE_AUDIO, audioId);
        source->m_audioPar = par;
        if (par != nullptr) {
            par->sample_rate = rate;
            av_channel_layout_default(&par->ch_layout, channels);
        }
        // AAC without its config could not be decoded, so a failed SetAacConfig leaves the
        // unpacker null and the stream is dropped below.
        const bool described =
            par != nullptr && (audioId != AV_CODEC_ID_AAC || SetAacConfig(par, rate, channels));
        source->m_audio.unpacker = described ? media::CreateRtpUnpacker(audioName) : nullptr;
        // The sample rate doubles as the RTP clock of the sound and becomes its time base: at
        // 8000, a step of 160 ticks is 20 ms.
        source->m_audioClock = rate;
    }
    if (!source->m_video.unpacker) {
        avcodec_parameters_free(&source->m_videoPar);
    }
    if (!source->m_audio.unpacker) {
        avcodec_parameters_free(&source->m_audioPar);
    }
    if ((source->m_videoPar == nullptr && source->m_audioPar == nullptr) ||
        !source->m_file.Open(path)) {
        return nullptr;
    }
    if (source->m_videoPar != nullptr && !source->FindPictureSize(videoName, audioName)) {
        return nullptr;
    }
    return source;
}

std::unique_ptr<media::RtpUnpacker> RtpFilePacketSource::MakeVideoUnpacker(
    const std::string& videoName) const
{
    if (videoName == "JPEG") {
        return std::make_unique<JpegRtpUnpacker>();
    }
    return videoName.empty() ? nullptr : media::CreateRtpUnpacker(videoName);
}

// The same packet goes in and comes out: sending moves its data into the filter and leaves it
// blank, receiving fills it again. Without a filter, as for H.264 and H.265, the packet passes
// unchanged.
bool RtpFilePacketSource::AddHuffmanTables(AVPacket* packet)
{
    return m_jpegTables == nullptr || (av_bsf_send_packet(m_jpegTables, packet) >= 0 &&
                                       av_bsf_receive_packet(m_jpegTables, packet) >= 0);
}

RtpFilePacketSource::~RtpFilePacketSource()
{
    // These calls accept null and do nothing, so a source that Open gave up halfway is freed the
    // same way.
    av_bsf_free(&m_jpegTables);
    avcodec_parameters_free(&m_videoPar);
    avcodec_parameters_free(&m_audioPar);
}

// Containers want the picture size before the first picture: it is read from the first sequence
// parameter set, then reading starts over.
bool RtpFilePacketSource::FindPictureSize(const std::string& videoName,
                                          const std::string& audioName)
{
    AVPacket* packet = av_packet_alloc();
    bool video = false;
    // The packets are thrown away; what counts is that PullUnit stores the size in m_videoPar on
    // the way, which ends the loop. The end of the file ends it too.
    while (packet != nullptr && m_videoPar->width == 0 && ReadPacket(packet, video) == 0) {
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    // The read-ahead may have reached the end and left half-built units behind. Fresh streams drop
    // those and clear haveFirst, so time stamps start from 0 again on the second pass, while the
    // size learnt stays in m_videoPar.
    m_ended = false;
    m_video = Stream{MakeVideoUnpacker(videoName)};
    m_audio = Stream{m_audio.unpacker ? media::CreateRtpUnpacker(audioName) : nullptr};
    return m_file.Rewind();
}

int32_t RtpFilePacketSource::SysFormat() const
{
    return SYS_RTP;
}

// Feeds one framed packet to its channel's unpacker; false at the end of the file or a broken
// frame.
bool RtpFilePacketSource::ReadRecord()
{
    // Each record starts with four bytes: the mark, the channel, then the packet's length with the
    // high byte first. 0x05 0xDC, for example, announces 1500 bytes.
    uint8_t frame[4];
    if (!m_file.Read(frame, sizeof(frame)) || frame[0] != kInterleaveMark) {
        return false;
    }
    const size_t size = (static_cast<size_t>(frame[2]) << 8) | frame[3];
    std::vector<uint8_t> packet(size);
    if (!m_file.Read(packet.data(), size)) {
        return false;
    }
    // Channel 0 carries video and any other channel counts as sound. A packet whose stream has no
    // unpacker is still read in full, which keeps the file at the start of the next record.
    Stream& stream = frame[1] == 0 ? m_video : m_audio;
    if (stream.unpacker) {
        stream.unpacker->Feed(packet.data(), packet.size());
    }
    return true;
}

void RtpFilePacketSource::LearnPictureSize(const media::AccessUnit& unit)
{
    if (m_videoPar->width != 0) {
        return;
    }
    if (m_videoPar->codec_id == AV_CODEC_ID_MJPEG) {
        // The frame header the unpacker wrote: FF C0, length, precision, height, width.
        const std::vector<uint8_t>& d = unit.data;
        // The last byte needed is at i + 8, hence the bound of nine. Height comes before width: 01
        // E0 02 80 gives 480 lines of 640 pixels.
        for (size_t i = 0; i + 9 <= d.size(); ++i) {
            if (d[i] == 0xFF && d[i + 1] == kJpegFrameHeader) {
                m_videoPar->height = (d[i + 5] << 8) | d[i + 6];
                m_videoPar->width = (d[i + 7] << 8) | d[i + 8];
                return;
            }
        }
        return;
    }
    if (m_videoPar->codec_id != AV_CODEC_ID_H264) {
        return;
    }
    for (const media::NalSpan& nal : media::SplitAnnexB(unit.data.data(), unit.data.size())) {
        media::SpsSize size{};
        if ((nal.data[0] & 0x1F) == kH264Sps && media::ParseSps(nal.data, nal.size, &size)) {
            m_videoPar->width = static_cast<int>(size.width);
            m_videoPar->height = static_cast<int>(size.height);
            return;
        }
    }
}

bool RtpFilePacketSource::PullUnit(Stream& stream, bool video, AVPacket* packet)
{
    media::AccessUnit unit;
    if (!stream.unpacker || !stream.unpacker->Pull(unit)) {
        return false;
    }
    // Each stream counts from its own first unit, so video and sound both begin at 0 whatever
    // values their RTP clocks started with.
    if (!stream.haveFirst) {
        stream.first = unit.timestamp;
        stream.haveFirst = true;
    }
    if (video) {
        LearnPictureSize(unit);
    }
    if (av_new_packet(packet, static_cast<int>(unit.data.size())) < 0) {
        return false;
    }
    std::memcpy(packet->data, unit.data.data(), unit.data.size());
    // The RTP clock wraps at 32 bits: the difference from the first unit is what counts.
    packet->pts = static_cast<int64_t>(static_cast<uint32_t>(unit.timestamp - stream.first));
    // RTP stamps tell when a picture is shown, which need not follow decoding order, so no
    // decoding time is claimed for video. Sound is not reordered and uses one stamp for both.
    packet->dts = video ? AV_NOPTS_VALUE : packet->pts;
    packet->flags = unit.keyFrame ? AV_PKT_FLAG_KEY : 0;
    return !video || AddHuffmanTables(packet);
}

int RtpFilePacketSource::ReadPacket(AVPacket* packet, bool& video)
{
    for (;;) {
        if (PullUnit(m_video, true, packet)) {
            video = true;
            return 0;
        }
        if (PullUnit(m_audio, false, packet)) {
            video = false;
            return 0;
        }
        // Checked after both pulls, so units released by the flush below are handed out before the
        // end is reported.
        if (m_ended) {
            return AVERROR_EOF;
        }
        if (!ReadRecord()) {
            m_ended = true;
            // An unpacker may still hold a last unit that no later packet will complete; Flush
            // lets it out, and the next turn of the loop pulls it. A broken or cut-off record ends
            // the stream in this same way.
            for (Stream* stream : {&m_video, &m_audio}) {
                if (stream->unpacker) {
                    stream->unpacker->Flush();
                }
            }
        }
    }
}

double RtpFilePacketSource::ReadFraction() const
{
    return m_file.Fraction();
}

}  // namespace trevox
