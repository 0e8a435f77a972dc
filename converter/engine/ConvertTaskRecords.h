// The converter's task records: fixed-size plain records copied by value between the wizard, the
// task tables, the runners and the main window. They hold no pointers, so a byte copy is always
// correct and a zero-filled record is a valid empty one. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QMetaType>

// Container indices of the converter's own vocabulary.
enum FormatIndex : int32_t {
    FORMAT_PS = 0,
    FORMAT_TS = 1,
    FORMAT_TOV = 2,
    FORMAT_MP4 = 3,
    FORMAT_3GP = 4,
    FORMAT_MOV = 5,
    FORMAT_AVI = 6,
    FORMAT_FLV = 7,
    FORMAT_ASF = 8,
    FORMAT_RTP = 9,
    FORMAT_RM = 10,
    FORMAT_MKV = 11,
    FORMAT_COUNT = 12,
};

enum VideoIndex : int32_t {
    VIDEO_INDEX_TOV264 = 0,
    VIDEO_INDEX_MPEG2 = 1,
    VIDEO_INDEX_MPEG4 = 2,
    VIDEO_INDEX_H264 = 3,
    VIDEO_INDEX_MJPEG = 4,
    VIDEO_INDEX_MS_MPEG4V1 = 5,
    VIDEO_INDEX_MS_MPEG4V2 = 6,
    VIDEO_INDEX_MS_MPEG4V3 = 7,
    VIDEO_INDEX_WMV1 = 8,
    VIDEO_INDEX_WMV2 = 9,
    VIDEO_INDEX_WMV3 = 10,
    VIDEO_INDEX_H265 = 11,
    VIDEO_INDEX_SVAC = 12,
    VIDEO_INDEX_RV30 = 13,
    VIDEO_INDEX_RV40 = 14,
    VIDEO_INDEX_COUNT = 15,
};

enum AudioIndex : int32_t {
    AUDIO_INDEX_MP2 = 0,
    AUDIO_INDEX_AAC = 1,
    AUDIO_INDEX_G711A = 2,
    AUDIO_INDEX_G711U = 3,
    AUDIO_INDEX_G722 = 4,
    AUDIO_INDEX_G723_1 = 5,
    AUDIO_INDEX_G726 = 6,
    AUDIO_INDEX_WMAV1 = 7,
    AUDIO_INDEX_WMAV2 = 8,
    AUDIO_INDEX_PCM = 9,
    AUDIO_INDEX_FLAC = 10,
    AUDIO_INDEX_COOK = 11,
    AUDIO_INDEX_NONE = 12,
    AUDIO_INDEX_COUNT = 13,
};

// The state of a file task; a record only ever holds 0, 1, 3 or 4, the others are shown only.
enum FILE_TASK_STATE : int32_t {
    FILE_TASK_NOT_STARTED = 0,
    FILE_TASK_WAITING = 1,
    FILE_TASK_MANUALLY_STOPPED = 2,
    FILE_TASK_FINISHED = 3,
    FILE_TASK_CONVERT_ERROR = 4,
    FILE_TASK_PARAMETER_ERROR = 5,
    FILE_TASK_CONVERTING = 6,
    FILE_TASK_ENCRYPTED = 7,
    FILE_TASK_DECRYPTED = 8,
};

enum STREAM_TASK_STATE : int32_t {
    STREAM_TASK_NOT_STARTED = 0,
    STREAM_TASK_CONVERT_ERROR = 1,
    STREAM_TASK_CONVERTING = 2,
    STREAM_TASK_OFFLINE = 3,
};

// Media parameters of a source or a target. In a target, 0 in a bit rate, size or frame rate
// means the default: the source's value.
struct MEDIA_PARA {
    int32_t nFormat;        // a FormatIndex; -1 when the source's container is none of them
    int32_t nVideoType;     // a VideoIndex; -1 when the source codec is none of them
    int32_t nVideoBitRate;  // kbit/s
    int32_t nWidth;
    int32_t nHeight;
    int32_t nAudioType;  // an AudioIndex, AUDIO_INDEX_NONE without audio; -1 when unknown
    int32_t nSampleRate;
    int32_t nChannels;
    int32_t nAudioBitRate;
    float fFrameRate;
};

// One file task. Texts are UTF-8, zero-terminated inside their field.
struct ITEM_INFO {
    int64_t llFileSize;
    char szSrcPath[256];
    char szSrcName[256];  // the file-name part of szSrcPath, with its extension
    MEDIA_PARA stSrcPara;
    int64_t llDurationMs;  // the source's length as the import found it; 0 when unknown
    uint8_t reserved1[40];
    char szDstPath[256];
    uint8_t reserved2[256];
    MEDIA_PARA stDstPara;
    int32_t nEncryptFlag;  // 0 clear, 1 encrypted without a key, 2 a key was entered
    char szSecretKey[32];  // at most 31 bytes and a terminating zero
    uint8_t reserved3[4];
    int32_t nState;  // a FILE_TASK_STATE
    uint8_t reserved4[4];
};

// One device-stream task.
struct STREAM_ITEM_INFO {
    int32_t nState;        // a STREAM_TASK_STATE in the stream task table
    int32_t nPackageSize;  // MB at which the output file is switched, 50..2047
    char szIpAddress[128];
    int32_t nPort;
    int32_t nChannel;
    int32_t nStreamType;  // 0 main stream, 1 sub-stream
    char szUserName[128];
    char szPassword[128];
    MEDIA_PARA stSrcPara;
    uint8_t reserved1[12];
    char szDstPath[256];
    uint8_t reserved2[256];
    MEDIA_PARA stDstPara;
    uint8_t reserved3[40];
};

static_assert(sizeof(MEDIA_PARA) == 40);
static_assert(offsetof(MEDIA_PARA, nAudioType) == 20);
static_assert(offsetof(MEDIA_PARA, fFrameRate) == 36);

static_assert(sizeof(ITEM_INFO) == 1208);
static_assert(offsetof(ITEM_INFO, szSrcPath) == 8);
static_assert(offsetof(ITEM_INFO, szSrcName) == 264);
static_assert(offsetof(ITEM_INFO, stSrcPara) == 520);
static_assert(offsetof(ITEM_INFO, szDstPath) == 608);
static_assert(offsetof(ITEM_INFO, stDstPara) == 1120);
static_assert(offsetof(ITEM_INFO, nEncryptFlag) == 1160);
static_assert(offsetof(ITEM_INFO, szSecretKey) == 1164);
static_assert(offsetof(ITEM_INFO, nState) == 1200);

static_assert(sizeof(STREAM_ITEM_INFO) == 1048);
static_assert(offsetof(STREAM_ITEM_INFO, nPackageSize) == 4);
static_assert(offsetof(STREAM_ITEM_INFO, szIpAddress) == 8);
static_assert(offsetof(STREAM_ITEM_INFO, nPort) == 136);
static_assert(offsetof(STREAM_ITEM_INFO, nChannel) == 140);
static_assert(offsetof(STREAM_ITEM_INFO, nStreamType) == 144);
static_assert(offsetof(STREAM_ITEM_INFO, szUserName) == 148);
static_assert(offsetof(STREAM_ITEM_INFO, szPassword) == 276);
static_assert(offsetof(STREAM_ITEM_INFO, stSrcPara) == 404);
static_assert(offsetof(STREAM_ITEM_INFO, szDstPath) == 456);
static_assert(offsetof(STREAM_ITEM_INFO, stDstPara) == 968);

Q_DECLARE_METATYPE(ITEM_INFO)
Q_DECLARE_METATYPE(STREAM_ITEM_INFO)

// Registers "ITEM_INFO" and "STREAM_ITEM_INFO" for QVariant and queued connections; any number of
// calls.
void RegisterTaskRecordTypes();

// Copies `text` into a record's text field of `size` bytes, always terminated. False (the field
// then empty) when the text does not fit whole: a cut path would name another file.
bool CopyRecordText(char* field, std::size_t size, const QByteArray& text);
