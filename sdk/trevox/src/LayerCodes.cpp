/*
 * Translates between FFmpeg's identifiers and the layer's codes through constant tables and
 * switches. VideoCodeOf, AudioCodeOf and SysFormatOf describe a source, while TargetVideoCodec,
 * TargetAudioCodec and TargetContainer choose what an output is made of. The two directions are
 * not inverses, as several FFmpeg codecs share one layer code. IsWritable decides which
 * combinations are allowed, so a format or codec added to its table also needs a case in the
 * target switches.
 */
#include "LayerCodes.h"

#include <algorithm>
#include <cctype>

namespace trevox {
namespace {

// Pairs a layer code with an FFmpeg codec. A code may stand in several rows, but an id stands in
// one, so the order of the rows does not matter.
struct VideoRow {
    int32_t code;
    AVCodecID id;
};

// MPEG-1 and MPEG-2 video share LV_MPEG2, so the code alone does not tell them apart.
const VideoRow kVideo[] = {
    {LV_H264, AV_CODEC_ID_H264},        {LV_MPEG2, AV_CODEC_ID_MPEG2VIDEO},
    {LV_MPEG2, AV_CODEC_ID_MPEG1VIDEO}, {LV_MPEG4, AV_CODEC_ID_MPEG4},
    {LV_MJPEG, AV_CODEC_ID_MJPEG},      {LV_H265, AV_CODEC_ID_HEVC},
    {0x801, AV_CODEC_ID_RAWVIDEO},      {0x802, AV_CODEC_ID_RV30},
    {0x803, AV_CODEC_ID_RV40},          {0x804, AV_CODEC_ID_MSMPEG4V1},
    {0x805, AV_CODEC_ID_MSMPEG4V2},     {0x806, AV_CODEC_ID_MSMPEG4V3},
    {0x807, AV_CODEC_ID_WMV1},          {0x808, AV_CODEC_ID_WMV2},
    {0x809, AV_CODEC_ID_WMV3},          {0x80A, AV_CODEC_ID_FLV1},
    {0x80B, AV_CODEC_ID_FLASHSV},       {0x80C, AV_CODEC_ID_H263},
    {0x810, AV_CODEC_ID_VP8},           {0x812, AV_CODEC_ID_MXPEG},
};

struct AudioRow {
    int32_t code;
    AVCodecID id;
};

// The three PCM sample formats share LA_PCM and the two G.726 packings share LA_G726; sample size
// and byte order are lost in the code.
const AudioRow kAudio[] = {
    {LA_MP2, AV_CODEC_ID_MP2},           {LA_AAC, AV_CODEC_ID_AAC},
    {LA_PCM, AV_CODEC_ID_PCM_S16LE},     {LA_PCM, AV_CODEC_ID_PCM_S16BE},
    {LA_PCM, AV_CODEC_ID_PCM_U8},        {LA_G711U, AV_CODEC_ID_PCM_MULAW},
    {LA_G711A, AV_CODEC_ID_PCM_ALAW},    {LA_G722, AV_CODEC_ID_ADPCM_G722},
    {0x7231, AV_CODEC_ID_G723_1},        {LA_G726, AV_CODEC_ID_ADPCM_G726},
    {LA_G726, AV_CODEC_ID_ADPCM_G726LE}, {0x7290, AV_CODEC_ID_G729},
    {0x8001, AV_CODEC_ID_MP3},           {0x8002, AV_CODEC_ID_COOK},
    {0x8003, AV_CODEC_ID_AMR_NB},        {0x8004, AV_CODEC_ID_AMR_WB},
    {0x8005, AV_CODEC_ID_DTS},           {0x8007, AV_CODEC_ID_VORBIS},
    {0x8008, AV_CODEC_ID_DVAUDIO},       {0x8009, AV_CODEC_ID_WMAV1},
    {0x800A, AV_CODEC_ID_WMAV2},         {0x800B, AV_CODEC_ID_WMAVOICE},
    {0x800C, AV_CODEC_ID_WMAPRO},        {0x800D, AV_CODEC_ID_WMALOSSLESS},
    {0x800E, AV_CODEC_ID_FLAC},
};

std::string Lower(std::string text)
{
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char of non-ASCII text can have.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Returns the extension in lower case with its dot: "/rec/A.MOV" gives ".mov". A dot before the
// last slash belongs to a directory, so "/rec.d/clip" gives an empty string.
std::string ExtensionOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return std::string();
    }
    return Lower(path.substr(dot));
}

// Audio each container carries; 0 stands for "no audio".
struct TargetRow {
    int32_t sysFormat;
    // Whether MJPEG is accepted besides H.264, which every row takes.
    bool mjpeg;
    // Ends with -1. Shorter rows are filled up with zeros, which equal LA_NONE, so the search has
    // to stop at the -1. The longest rows use all nine places; one more code there needs a larger
    // array.
    int32_t audio[9];
};

const TargetRow kTargets[] = {
    {SYS_PS, true, {LA_MP2, LA_AAC, LA_G711A, LA_G711U, LA_G722, LA_G726, LA_PCM, LA_NONE, -1}},
    {SYS_TS, true, {LA_MP2, LA_AAC, LA_G711A, LA_G711U, LA_G722, LA_G726, LA_PCM, LA_NONE, -1}},
    {SYS_RTP, true, {LA_MP2, LA_AAC, LA_G711A, LA_G711U, LA_G722, LA_G726, LA_PCM, LA_NONE, -1}},
    {SYS_NATIVE, true, {LA_G711A, LA_G711U, LA_G722, LA_NONE, -1}},
    {SYS_MP4, false, {LA_AAC, LA_G711A, LA_G711U, LA_NONE, -1}},
    {SYS_AVI, true, {LA_AAC, LA_G711A, LA_G711U, LA_NONE, -1}},
    {SYS_FLV, false, {LA_AAC, LA_NONE, -1}},
};

}  // namespace

// An unlisted codec gives LV_NONE, the same answer as no video at all.
int32_t VideoCodeOf(AVCodecID id)
{
    for (const VideoRow& row : kVideo) {
        if (row.id == id) {
            return row.code;
        }
    }
    return LV_NONE;
}

// An unlisted codec gives LA_NONE. AV_CODEC_ID_PCM_U8, for example, gives LA_PCM.
int32_t AudioCodeOf(AVCodecID id)
{
    for (const AudioRow& row : kAudio) {
        if (row.id == id) {
            return row.code;
        }
    }
    return LA_NONE;
}

int32_t SysFormatOf(const std::string& formatName, const std::string& majorBrand)
{
    if (formatName == "mpeg") {
        return SYS_PS;
    }
    if (formatName == "mpegts") {
        return SYS_TS;
    }
    // libavformat opens the whole ISO family under one comma-separated list of names, so only its
    // start is compared and the major brand decides. "qt" brands give SYS_MOV, "3gp4" or "3g2a"
    // give SYS_3GP, and others, an empty brand included, give SYS_MP4.
    if (formatName.rfind("mov,", 0) == 0) {
        const std::string brand = Lower(majorBrand);
        if (brand.rfind("qt", 0) == 0) {
            return SYS_MOV;
        }
        return brand.rfind("3g", 0) == 0 ? SYS_3GP : SYS_MP4;
    }
    if (formatName == "avi") {
        return SYS_AVI;
    }
    if (formatName == "flv") {
        return SYS_FLV;
    }
    // One demuxer name serves both formats, so a WebM file is reported as SYS_MKV too.
    if (formatName == "matroska,webm") {
        return SYS_MKV;
    }
    if (formatName == "asf") {
        return SYS_ASF;
    }
    if (formatName == "swf") {
        return SYS_SWF;
    }
    if (formatName == "rm") {
        return SYS_RM;
    }
    // 0 is no SysFormat value and stands for an unknown format.
    return 0;
}

AVCodecID HeaderAudioCodec(uint16_t code)
{
    switch (code) {
        case LA_G711A:
            return AV_CODEC_ID_PCM_ALAW;
        case LA_G711U:
            return AV_CODEC_ID_PCM_MULAW;
        // Our writers put G.722 under the G.722.1 code (no G.722.1 encoder exists here).
        case LA_G722:
            return AV_CODEC_ID_ADPCM_G722;
        case LA_G726:
            return AV_CODEC_ID_ADPCM_G726;
        case LA_PCM:
            return AV_CODEC_ID_PCM_S16LE;
        case LA_MP2:
            return AV_CODEC_ID_MP2;
        // LA_AAC ends here as well, unlike in TargetAudioCodec.
        default:
            return AV_CODEC_ID_NONE;
    }
}

// Covers the two video codes IsWritable can accept; LV_NATIVE_H264 is not among them.
AVCodecID TargetVideoCodec(int32_t code)
{
    switch (code) {
        case LV_H264:
            return AV_CODEC_ID_H264;
        case LV_MJPEG:
            return AV_CODEC_ID_MJPEG;
        default:
            return AV_CODEC_ID_NONE;
    }
}

// Each audio code in kTargets except LA_NONE has a case here; LA_NONE falls to the default.
AVCodecID TargetAudioCodec(int32_t code)
{
    switch (code) {
        case LA_MP2:
            return AV_CODEC_ID_MP2;
        case LA_AAC:
            return AV_CODEC_ID_AAC;
        case LA_PCM:
            return AV_CODEC_ID_PCM_S16LE;
        case LA_G711U:
            return AV_CODEC_ID_PCM_MULAW;
        case LA_G711A:
            return AV_CODEC_ID_PCM_ALAW;
        // G.722.1 has no encoder here: its cells are written as G.722 (16 kHz, 64 kbit/s).
        case LA_G722:
            return AV_CODEC_ID_ADPCM_G722;
        case LA_G726:
            return AV_CODEC_ID_ADPCM_G726;
        default:
            return AV_CODEC_ID_NONE;
    }
}

// Leaves `out` untouched when it returns false.
bool TargetContainer(int32_t sysFormat, const std::string& path, Container& out)
{
    switch (sysFormat) {
        case SYS_NATIVE:
            out = Container::Native;
            return true;
        case SYS_PS:
            out = Container::Ps;
            return true;
        case SYS_TS:
            out = Container::Ts;
            return true;
        case SYS_RTP:
            out = Container::Rtp;
            return true;
        case SYS_AVI:
            out = Container::Avi;
            return true;
        case SYS_FLV:
            out = Container::Flv;
            return true;
        case SYS_MP4: {
            // Only ".mov" and ".3gp" change the container; a path with another extension or none
            // becomes MP4. The case does not matter: "a.3GP" gives ThreeGp.
            const std::string extension = ExtensionOf(path);
            out = extension == ".mov"   ? Container::Mov
                  : extension == ".3gp" ? Container::ThreeGp
                                        : Container::Mp4;
            return true;
        }
        default:
            return false;
    }
}

// Finds the format's row, then checks the video and the audio against it. SYS_MP4 with LV_H264 and
// LA_PCM passes the video test, runs through AAC, both G.711 codes and LA_NONE, and fails at the
// -1.
bool IsWritable(int32_t sysFormat, int32_t videoCode, int32_t audioCode)
{
    for (const TargetRow& row : kTargets) {
        if (row.sysFormat != sysFormat) {
            continue;
        }
        if (videoCode != LV_H264 && !(videoCode == LV_MJPEG && row.mjpeg)) {
            return false;
        }
        for (const int32_t audio : row.audio) {
            // Tested before the comparison, so an audio code of -1 cannot match the end mark.
            if (audio == -1) {
                return false;
            }
            if (audio == audioCode) {
                return true;
            }
        }
    }
    // Reached when no row has the format, as with SYS_MKV, which is recognised as a source but not
    // written.
    return false;
}

}  // namespace trevox
