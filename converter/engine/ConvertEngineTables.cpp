/*
 * Answers lookups in two directions. The target tables are read by position, so their rows must
 * follow the order of the index enums, while the source tables are searched by the layer's code
 * and may stand in any order. The support rows join shared lists, each ended by -1, into the
 * videos and sounds a format takes, and ConvertEngine expands them into its matrices. Everything
 * is constant static data, so the returned pointers stay valid for the life of the program.
 */
#include "ConvertEngineTables.h"

#include <iterator>

namespace engine_tables {
namespace {

// The position is the FormatIndex. TOV and MP4 share an extension but not a code, 1 against 5,
// while MP4, 3GP and MOV share code 5. An index added to the enum without a row here still
// compiles, leaving a zeroed entry with null texts and code 0, which is not KEEP_CODE.
const TargetEntry kFormats[FORMAT_COUNT] = {
    {"PS", ".ps", 2},   {"TS", ".ts", 3},   {"TOV", ".mp4", 1},     {"MP4", ".mp4", 5},
    {"3GP", ".3gp", 5}, {"MOV", ".mov", 5}, {"AVI", ".avi", 7},     {"FLV", ".flv", 10},
    {"ASF", ".asf", 6}, {"RTP", ".rtp", 4}, {"", ".rm", KEEP_CODE}, {"MKV", ".mkv", KEEP_CODE},
};

// The position is the VideoIndex. The blank rows at 8, 10 and 12 to 14 hold the places of WMV1,
// WMV3, SVAC, RV30 and RV40; dropping one would shift the rows behind it, such as H265 at 11.
const TargetEntry kVideos[VIDEO_INDEX_COUNT] = {
    {"TOV264", "", KEEP_CODE},
    {"MPEG2", "", 2},
    {"MPEG4", "", 3},
    {"H264", "", 0x100},
    {"MJPEG", "", 4},
    {"MS_MPEG4V1", "", KEEP_CODE},
    {"MS_MPEG4V2", "", KEEP_CODE},
    {"MS_MPEG4V3", "", KEEP_CODE},
    {"", "", KEEP_CODE},
    {"WMV2", "", 0x808},
    {"", "", KEEP_CODE},
    {"H265", "", KEEP_CODE},
    {"", "", KEEP_CODE},
    {"", "", KEEP_CODE},
    {"", "", KEEP_CODE},
};

// The position is the AudioIndex. NONE at 12 carries a real code, 0, so choosing no sound replaces
// the previous code, where KEEP_CODE would leave the old sound in force.
const TargetEntry kAudios[AUDIO_INDEX_COUNT] = {
    {"MP2", "", 0x2000},   {"AAC", "", 0x2001},       {"G711A", "", 0x7111}, {"G711U", "", 0x7110},
    {"G722", "", 0x7221},  {"G723_1", "", KEEP_CODE}, {"G726", "", 0x7262},  {"", "", KEEP_CODE},
    {"WMAV2", "", 0x800A}, {"", "", 0x7001},          {"", "", KEEP_CODE},   {"", "", KEEP_CODE},
    {"NONE", "", 0},
};

// FLV, WEBM and SWF have a name only, so that a refusal can name the container. ASF, MOV, 3GP, MKV
// and RM have an index but no row in kSourceRows: with known video and sound they are refused as a
// combination.
const SourceEntry kSourceFormats[] = {
    {1, "TOV", FORMAT_TOV},  {2, "MPEG2-PS", FORMAT_PS}, {3, "MPEG2-TS", FORMAT_TS},
    {4, "RTP", FORMAT_RTP},  {5, "MP4", FORMAT_MP4},     {6, "ASF", FORMAT_ASF},
    {7, "AVI", FORMAT_AVI},  {10, "FLV", NO_INDEX},      {33, "MOV", FORMAT_MOV},
    {34, "3GP", FORMAT_3GP}, {35, "MKV", FORMAT_MKV},    {36, "WEBM", NO_INDEX},
    {37, "SWF", NO_INDEX},   {38, "RM", FORMAT_RM},
};

// Code 0 has no index here, unlike in kSourceAudios, so a source without pictures is never
// supported while one without sound can be.
const SourceEntry kSourceVideos[] = {
    {0, "NONE", NO_INDEX},
    {1, "TOV264", VIDEO_INDEX_TOV264},
    {2, "MPEG2", VIDEO_INDEX_MPEG2},
    {3, "MPEG4", VIDEO_INDEX_MPEG4},
    {4, "MJPEG", VIDEO_INDEX_MJPEG},
    {5, "H265", VIDEO_INDEX_H265},
    {6, "SVAC", VIDEO_INDEX_SVAC},
    {0x100, "H264", VIDEO_INDEX_H264},
    {0x801, "YV12", NO_INDEX},
    {0x802, "RV30", VIDEO_INDEX_RV30},
    {0x803, "RV40", VIDEO_INDEX_RV40},
    {0x804, "MS_MPEGV1", NO_INDEX},
    {0x805, "MS_MPEGV2", NO_INDEX},
    {0x806, "MS_MPEGV3", NO_INDEX},
    {0x807, "WMV1", VIDEO_INDEX_WMV1},
    {0x808, "WMV2", VIDEO_INDEX_WMV2},
    {0x809, "WMV3", VIDEO_INDEX_WMV3},
    {0x80A, "FLV1", NO_INDEX},
    {0x80B, "FLASHSV", NO_INDEX},
    {0x80C, "H263", NO_INDEX},
    {0x810, "VP8", NO_INDEX},
    {0x812, "MXPEG", NO_INDEX},
};

// Codes and indices need not run in the same order: 0x7110 is G711U at index 3, 0x7111 is G711A at
// index 2.
const SourceEntry kSourceAudios[] = {
    {0, "NONE", AUDIO_INDEX_NONE},
    {0x2000, "MP2", AUDIO_INDEX_MP2},
    {0x2001, "AAC", AUDIO_INDEX_AAC},
    {0x7001, "PCM", AUDIO_INDEX_PCM},
    {0x7110, "G711U", AUDIO_INDEX_G711U},
    {0x7111, "G711A", AUDIO_INDEX_G711A},
    {0x7221, "G722", AUDIO_INDEX_G722},
    {0x7231, "G723_1", NO_INDEX},
    {0x7262, "G726", AUDIO_INDEX_G726},
    {0x7290, "G729", NO_INDEX},
    {0x8001, "MP3", NO_INDEX},
    {0x8002, "COOK", AUDIO_INDEX_COOK},
    {0x8003, "AMR_NB", NO_INDEX},
    {0x8004, "AMR_WB", NO_INDEX},
    {0x8005, "DTS", NO_INDEX},
    {0x8007, "VORBIS", NO_INDEX},
    {0x8008, "DVAUDIO", NO_INDEX},
    {0x8009, "WMAV1", AUDIO_INDEX_WMAV1},
    {0x800A, "WMAV2", AUDIO_INDEX_WMAV2},
    {0x800B, "WMAVOICE", NO_INDEX},
    {0x800C, "WMAPRO", NO_INDEX},
    {0x800D, "WMALOSSLESS", NO_INDEX},
    {0x800E, "FLAC", AUDIO_INDEX_FLAC},
};

// Returns the first match, so a code repeated further down its table would never be reached.
template <std::size_t N>
const SourceEntry* FindCode(const SourceEntry (&table)[N], int32_t code)
{
    for (const SourceEntry& entry : table) {
        if (entry.code == code) {
            return &entry;
        }
    }
    return nullptr;
}

// The lower bound matters because -1 is the usual mark for nothing chosen; it gives null and does
// not read ahead of the table.
template <std::size_t N>
const TargetEntry* AtIndex(const TargetEntry (&table)[N], int index)
{
    return index >= 0 && index < static_cast<int>(N) ? &table[index] : nullptr;
}

// The order within a list is free, since it only sets matrix cells; ConvertEngine lists targets by
// ascending index.
const int32_t kEightAudio[] = {AUDIO_INDEX_MP2,   AUDIO_INDEX_AAC,  AUDIO_INDEX_G711A,
                               AUDIO_INDEX_G711U, AUDIO_INDEX_G722, AUDIO_INDEX_G726,
                               AUDIO_INDEX_PCM,   AUDIO_INDEX_NONE, -1};
const int32_t kIsoAudio[] = {AUDIO_INDEX_AAC, AUDIO_INDEX_G711A, AUDIO_INDEX_G711U,
                             AUDIO_INDEX_NONE, -1};
const int32_t kTovSourceAudio[] = {AUDIO_INDEX_MP2,  AUDIO_INDEX_G711A, AUDIO_INDEX_G711U,
                                   AUDIO_INDEX_G722, AUDIO_INDEX_NONE,  -1};
// The source list without MP2, which can be read from TOV but not written to it.
const int32_t kTovTargetAudio[] = {AUDIO_INDEX_G711A, AUDIO_INDEX_G711U, AUDIO_INDEX_G722,
                                   AUDIO_INDEX_NONE, -1};
const int32_t kFlvAudio[] = {AUDIO_INDEX_AAC, AUDIO_INDEX_NONE, -1};

const int32_t kStreamSourceVideo[] = {
    VIDEO_INDEX_TOV264, VIDEO_INDEX_MPEG2, VIDEO_INDEX_MPEG4, VIDEO_INDEX_H264,
    VIDEO_INDEX_MJPEG,  VIDEO_INDEX_H265,  VIDEO_INDEX_SVAC,  -1};
const int32_t kTovSourceVideo[] = {VIDEO_INDEX_TOV264, VIDEO_INDEX_MPEG4, VIDEO_INDEX_H264,
                                   VIDEO_INDEX_MJPEG, -1};
const int32_t kMp4SourceVideo[] = {VIDEO_INDEX_MPEG4, VIDEO_INDEX_H264, VIDEO_INDEX_H265, -1};
const int32_t kAviSourceVideo[] = {VIDEO_INDEX_MPEG4, VIDEO_INDEX_H264, VIDEO_INDEX_MJPEG, -1};
// The stream list without TOV264, which is accepted from PS and TS but not from RTP.
const int32_t kRtpSourceVideo[] = {VIDEO_INDEX_MPEG2,
                                   VIDEO_INDEX_MPEG4,
                                   VIDEO_INDEX_H264,
                                   VIDEO_INDEX_MJPEG,
                                   VIDEO_INDEX_H265,
                                   VIDEO_INDEX_SVAC,
                                   -1};
const int32_t kH264AndMjpeg[] = {VIDEO_INDEX_H264, VIDEO_INDEX_MJPEG, -1};
const int32_t kH264Only[] = {VIDEO_INDEX_H264, -1};

}  // namespace

const TargetEntry* TargetFormat(int index)
{
    return AtIndex(kFormats, index);
}

const TargetEntry* TargetVideo(int index)
{
    return AtIndex(kVideos, index);
}

const TargetEntry* TargetAudio(int index)
{
    return AtIndex(kAudios, index);
}

const SourceEntry* SourceFormat(int32_t code)
{
    return FindCode(kSourceFormats, code);
}

const SourceEntry* SourceVideo(int32_t code)
{
    return FindCode(kSourceVideos, code);
}

const SourceEntry* SourceAudio(int32_t code)
{
    return FindCode(kSourceAudios, code);
}

// A format without a row is refused whatever its codecs. A second row for the same format would
// add its pairings to the first, not replace them.
const SupportRow kSourceRows[] = {
    {FORMAT_PS, kStreamSourceVideo, kEightAudio},   {FORMAT_TS, kStreamSourceVideo, kEightAudio},
    {FORMAT_TOV, kTovSourceVideo, kTovSourceAudio}, {FORMAT_MP4, kMp4SourceVideo, kIsoAudio},
    {FORMAT_AVI, kAviSourceVideo, kIsoAudio},       {FORMAT_RTP, kRtpSourceVideo, kEightAudio},
};
// Counted here because the header declares the array without a bound, so its users cannot take the
// size themselves.
const int kSourceRowCount = static_cast<int>(std::size(kSourceRows));

// Each row writes H264, and PS, TS, RTP, TOV and AVI also MJPEG. ASF, RM and MKV have no row, so
// their video list comes out empty.
const SupportRow kTargetRows[] = {
    {FORMAT_PS, kH264AndMjpeg, kEightAudio},  {FORMAT_TS, kH264AndMjpeg, kEightAudio},
    {FORMAT_RTP, kH264AndMjpeg, kEightAudio}, {FORMAT_TOV, kH264AndMjpeg, kTovTargetAudio},
    {FORMAT_MP4, kH264Only, kIsoAudio},       {FORMAT_3GP, kH264Only, kIsoAudio},
    {FORMAT_MOV, kH264Only, kIsoAudio},       {FORMAT_AVI, kH264AndMjpeg, kIsoAudio},
    {FORMAT_FLV, kH264Only, kFlvAudio},
};
const int kTargetRowCount = static_cast<int>(std::size(kTargetRows));

}  // namespace engine_tables
