/* The playback layer's C interface: ports, opening, play control, picture and sound output,
 * callbacks. Every call is safe from any thread; callbacks arrive on the layer's own threads, and
 * none of a port's callbacks runs once Kntr4_Stop, Kntr4_CloseFile, Kntr4_CloseStream or
 * Kntr4_FreePort has returned. Every function returns non-zero for success and 0 for failure;
 * Kntr4_GetLastError then gives one of the KNTR4_ERR_ codes. Compiles as C. */
#ifndef KINETRA_H
#define KINETRA_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define KNTR4_API __attribute__((visibility("default")))
#else
#define KNTR4_API
#endif

/* ---- ports, modes and codes -------------------------------------------------------------- */

#define KNTR4_MAX_PORTS 64 /* ports 0..63 may be held at once */

#define KNTR4_STREAM_REALTIME 0 /* Kntr4_SetStreamOpenMode: live stream, shown as it arrives */
#define KNTR4_STREAM_FILE 1     /* the whole medium is at hand: seeking and stepping */

#define KNTR4_ERR_NONE 0
#define KNTR4_ERR_PARAM 1          /* an argument is null, out of range or malformed */
#define KNTR4_ERR_ORDER 2          /* the call does not fit the port's state */
#define KNTR4_ERR_PORT 3           /* no such port, or the port is not held */
#define KNTR4_ERR_NO_FREE_PORT 4   /* every port is held */
#define KNTR4_ERR_OPEN 5           /* the file cannot be opened or read */
#define KNTR4_ERR_FORMAT 6         /* the data is no medium the layer can play */
#define KNTR4_ERR_DECODE 7         /* the decoder refused the data */
#define KNTR4_ERR_BUFFER_FULL 8    /* the stream buffer cannot take the data now; try again */
#define KNTR4_ERR_BUFFER_SMALL 9   /* the caller's buffer is too small; the size is reported */
#define KNTR4_ERR_NO_PICTURE 10    /* no picture has been decoded yet */
#define KNTR4_ERR_NOT_SUPPORTED 11 /* the feature is not available on this port or build */
#define KNTR4_ERR_NO_DEVICE 12     /* no hardware decoding device */
#define KNTR4_ERR_NO_TIME 13       /* the medium carries no recorder time */
#define KNTR4_ERR_NO_INDEX 14      /* the file index is not built yet */
#define KNTR4_ERR_WRITE 15         /* a file could not be written */
#define KNTR4_ERR_MEMORY 16        /* out of memory */

/* Frame types of the display and decode callbacks. */
#define KNTR4_T_I420 3 /* planar 4:2:0: full-size Y, then quarter-size U and V, w*h*3/2 bytes */
#define KNTR4_T_AUDIO16 101 /* interleaved signed 16-bit samples */

/* Kntr4_SetRunTimeInfoCallBackEx modules and the error codes they report. */
#define KNTR4_RUNTIME_PLAY 1       /* play failures: codes 1, 2, 4 and 5 */
#define KNTR4_RUNTIME_ENGINE 2     /* decode-engine failures: code 0 */
#define KNTR4_RUNERR_HARD_DECODE 0 /* the hardware decoder failed; software decoding goes on */
#define KNTR4_RUNERR_DEMUX 1       /* the medium cannot be read any further */
#define KNTR4_RUNERR_DECODE 2      /* the video cannot be decoded */
#define KNTR4_RUNERR_STREAM 4      /* the stream's data cannot be parsed */
#define KNTR4_RUNERR_KEY 5         /* wrong key, or the video is damaged */

/* Kntr4_OpenStreamAdvanced kinds. */
#define KNTR4_SESSION_SDP 1

/* Kntr4_SR_SetConfig kinds. */
#define KNTR4_SR_VIEW_MODE 1177

/* ---- records ----------------------------------------------------------------------------- */

/* Recorder time of a picture, as shown to the user. */
typedef struct {
    int32_t dwYear;
    int32_t dwMon;
    int32_t dwDay;
    int32_t dwHour;
    int32_t dwMin;
    int32_t dwSec;
    int32_t dwMs;
} KNTR4_SYSTEM_TIME;

/* A shown picture, handed to the display callback. pBuf is valid during the call only. */
typedef struct {
    int32_t lPort;
    uint8_t* pBuf;
    int32_t nBufSize;
    int32_t nWidth;
    int32_t nHeight;
    int32_t nStamp; /* ms from the medium's start */
    int32_t nType;  /* KNTR4_T_I420 */
    void* nUser;    /* the user value given at registration */
} DisplayFrameInfo;

/* What the decode callback says about a decoded frame. Types KNTR4_T_I420 (pictures) and
 * KNTR4_T_AUDIO16 (sound: nWidth is the channel count, nHeight the bits per sample, nFrameRate
 * the sample rate). */
typedef struct {
    int32_t nWidth;
    int32_t nHeight;
    int32_t nStamp;
    int32_t nType;
    int32_t nFrameRate;
    uint32_t dwFrameNum;
} KNTR4_FRAME_INFO;

/* A run-time report: nErrorCode is one of the KNTR4_RUNERR_ codes. 32 bytes. */
typedef struct {
    int32_t nModule; /* KNTR4_RUNTIME_PLAY or KNTR4_RUNTIME_ENGINE */
    int32_t nPort;
    int32_t nStamp;      /* ms of the last picture */
    uint32_t dwFrameNum; /* number of the last picture */
    int32_t nErrorCode;
    int32_t nReserved[3];
} KNTR4_RUNTIME_INFO;

/* How a medium is protected, handed to the encryption-type callback. */
typedef struct {
    int32_t nEncryptType; /* 0 plain; otherwise encrypted */
    int32_t nKeyBits;
    int32_t nReserved[2];
} KNTR4_ENCRYPT_INFO;

/* A watermark found in the video: pData points to the raw record (at least 21 bytes: packed
 * time u32, serial u32, MAC 6, type, info, channel, 'X', three prefix letters). */
typedef struct {
    uint8_t* pData;
    int32_t nDataLen;
    int32_t nReserved;
} KNTR4_WATERMARK_INFO;

/* The description that Kntr4_OpenStreamAdvanced opens a stream from. */
typedef struct {
    int32_t nKind; /* KNTR4_SESSION_SDP: pData holds the SDP text */
    int32_t nLen;
    const char* pData;
} KNTR4_SESSION_INFO;

/* A rectangle in picture pixels; right and bottom are exclusive. */
typedef struct {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} KNTR4_RECT;

/* Where a key frame lies: its number, its time from the start (ms) and a byte offset in the file
 * at or before it (-1 when unknown). */
typedef struct {
    int64_t nFilePos;
    uint32_t nFrameNum;
    uint32_t nFrameTime;
} KNTR4_KEYFRAME_POS;

/* Kntr4_GetKeyFramePos / Kntr4_GetNextKeyFramePos: how the value is read. */
#define KNTR4_BY_FRAMENUM 1
#define KNTR4_BY_FRAMETIME 2

/* One step of the dewarped fisheye view: pan, tilt (radians), 0, zoom step. */
typedef struct {
    float* pfStep; /* four floats */
    int32_t nReserved;
} KNTR4_SR_ROTATE;

/* Image enhancement: field 0 is the mask of eight modules, the rest their parameters. */
typedef struct {
    int32_t nParam[18];
} VieParam;

/* ---- callbacks --------------------------------------------------------------------------- */

typedef void (*KNTR4_DISPLAY_CB)(DisplayFrameInfo* pInfo);
/* hDc is a QPainter* on the picture about to be shown in that region. */
typedef void (*KNTR4_DRAW_CB)(int32_t nPort, void* hDc, void* pUser);
typedef void (*KNTR4_DEC_CB)(int32_t nPort, char* pBuf, int32_t nSize, KNTR4_FRAME_INFO* pInfo,
                             void* pUser, int32_t nReserved);
typedef void (*KNTR4_PORT_CB)(int32_t nPort, void* pUser);
typedef void (*KNTR4_WATERMARK_CB)(int32_t nPort, KNTR4_WATERMARK_INFO* pInfo, void* pUser);
typedef void (*KNTR4_ENCTYPE_CHANGE_CB)(int32_t nPort, void* pUser);
typedef void (*KNTR4_ENCRYPT_CB)(int32_t nPort, KNTR4_ENCRYPT_INFO* pInfo, void* pUser,
                                 int32_t nReserved);
typedef void (*KNTR4_ENCRYPT_TYPE_CB)(int32_t nPort, int32_t nEncryptType, void* pUser,
                                      int32_t nReserved);
typedef void (*KNTR4_RUNTIME_CB)(int32_t nPort, KNTR4_RUNTIME_INFO* pInfo, void* pUser);

/* ---- ports and opening ------------------------------------------------------------------- */

KNTR4_API int Kntr4_GetPort(int32_t* pnPort);
KNTR4_API int Kntr4_FreePort(int32_t nPort);
KNTR4_API uint32_t Kntr4_GetLastError(int32_t nPort);
KNTR4_API uint32_t Kntr4_GetSdkVersion(void);
KNTR4_API int Kntr4_SetStreamOpenMode(int32_t nPort, uint32_t nMode);
/* A recording (media header + program stream), a program or transport stream, or an ordinary
 * container; the length is known when this returns. */
KNTR4_API int Kntr4_OpenFile(int32_t nPort, const char* szFileName);
KNTR4_API int Kntr4_CloseFile(int32_t nPort);
/* Opens a stream from its 40-byte media header; Kntr4_InputData then feeds the data. */
KNTR4_API int Kntr4_OpenStream(int32_t nPort, const uint8_t* pHeader, uint32_t nHeaderSize,
                               uint32_t nBufPoolSize);
/* Opens a stream from a description; Kntr4_InputData then feeds whole RTP packets. */
KNTR4_API int Kntr4_OpenStreamAdvanced(int32_t nPort, int32_t nKind,
                                       const KNTR4_SESSION_INFO* pSession, uint32_t nBufPoolSize);
/* A block of 0 bytes marks the stream complete: what the port holds plays out, then the
 * file-end callback reports the end as for a file. */
KNTR4_API int Kntr4_InputData(int32_t nPort, const uint8_t* pBuf, uint32_t nSize);
KNTR4_API int Kntr4_CloseStream(int32_t nPort);
KNTR4_API int Kntr4_SetDisplayBuf(int32_t nPort, uint32_t nFrames);
KNTR4_API int Kntr4_SkipErrorData(int32_t nPort, int32_t bSkip);
KNTR4_API int Kntr4_SetSecretKey(int32_t nPort, int32_t nKeyType, const char* pKey,
                                 uint32_t nKeyBits);

/* ---- play control ------------------------------------------------------------------------ */

/* hWnd is a media::VideoSurface* to show the pictures in, or null to decode only. */
KNTR4_API int Kntr4_Play(int32_t nPort, void* hWnd);
KNTR4_API int Kntr4_ReversePlay(int32_t nPort);
KNTR4_API int Kntr4_Pause(int32_t nPort, uint32_t nPause);
KNTR4_API int Kntr4_Stop(int32_t nPort);
KNTR4_API int Kntr4_Fast(int32_t nPort);
KNTR4_API int Kntr4_Slow(int32_t nPort);
KNTR4_API int Kntr4_OneByOne(int32_t nPort);
KNTR4_API int Kntr4_OneByOneBack(int32_t nPort);
KNTR4_API int Kntr4_RefreshPlay(int32_t nPort);
KNTR4_API int Kntr4_RefreshPlayEx(int32_t nPort, int32_t nRegion);
KNTR4_API int Kntr4_SetDecodeEngineEx(int32_t nPort, uint32_t nEngine);
KNTR4_API int Kntr4_GetDecodeEngine(int32_t nPort);
KNTR4_API int Kntr4_ThrowBFrameNum(int32_t nPort, uint32_t nNum);
KNTR4_API int Kntr4_MotionFlow(int32_t nPort, uint32_t nMode);
KNTR4_API int Kntr4_SetSycGroup(int32_t nPort, int32_t nGroup);

/* ---- position and picture ---------------------------------------------------------------- */

KNTR4_API uint32_t Kntr4_GetFileTime(int32_t nPort);
KNTR4_API uint32_t Kntr4_GetFileTotalFrames(int32_t nPort);
KNTR4_API uint32_t Kntr4_GetPlayedTime(int32_t nPort);
KNTR4_API uint32_t Kntr4_GetPlayedTimeEx(int32_t nPort);
KNTR4_API uint32_t Kntr4_GetCurrentFrameNum(int32_t nPort);
KNTR4_API int Kntr4_SetCurrentFrameNum(int32_t nPort, uint32_t nFrameNum);
KNTR4_API int Kntr4_SetPlayedTimeEx(int32_t nPort, uint32_t nTime);
KNTR4_API int Kntr4_GetSystemTime(int32_t nPort, KNTR4_SYSTEM_TIME* pstSystemTime);
KNTR4_API int Kntr4_GetPictureSize(int32_t nPort, int32_t* pWidth, int32_t* pHeight);
KNTR4_API int Kntr4_GetKeyFramePos(int32_t nPort, uint32_t nValue, uint32_t nType,
                                   KNTR4_KEYFRAME_POS* pFramePos);
KNTR4_API int Kntr4_GetNextKeyFramePos(int32_t nPort, uint32_t nValue, uint32_t nType,
                                       KNTR4_KEYFRAME_POS* pFramePos);

/* ---- display regions and image ----------------------------------------------------------- */

KNTR4_API int Kntr4_SetDisplayRegion(int32_t nPort, uint32_t nRegion, const KNTR4_RECT* pSrcRect,
                                     void* hDestWnd, int32_t bEnable);
KNTR4_API int Kntr4_SetRotateAngle(int32_t nPort, uint32_t nRegion, int32_t nAngle);
KNTR4_API int Kntr4_SetColor(int32_t nPort, uint32_t nRegion, int32_t nBrightness,
                             int32_t nContrast, int32_t nSaturation, int32_t nHue);
KNTR4_API int Kntr4_GetColor(int32_t nPort, uint32_t nRegion, int32_t* pBrightness,
                             int32_t* pContrast, int32_t* pSaturation, int32_t* pHue);
KNTR4_API int Kntr4_VIE_SetModuConfig(int32_t nPort, int32_t nModuFlag, int32_t bEnable);
KNTR4_API int Kntr4_VIE_SetRegion(int32_t nPort, int32_t nRegion, const KNTR4_RECT* pRect);
KNTR4_API int Kntr4_VIE_SetParaConfig(int32_t nPort, const VieParam* pParam);
KNTR4_API int Kntr4_RenderPrivateData(int32_t nPort, int32_t nIntelType, int32_t bTrue);
KNTR4_API int Kntr4_RenderPrivateDataEx(int32_t nPort, int32_t nIntelType, int32_t nSubType,
                                        int32_t bTrue);
KNTR4_API int Kntr4_SR_SetConfig(int32_t nPort, int32_t nKind, const void* pConfig);
KNTR4_API int Kntr4_SR_Rotate(int32_t nPort, const KNTR4_SR_ROTATE* pRotate);
KNTR4_API int Kntr4_SR_Capture(int32_t nPort, int32_t nPicType, const char* szFileName);

/* ---- sound ------------------------------------------------------------------------------- */

KNTR4_API int Kntr4_PlaySoundShare(int32_t nPort);
KNTR4_API int Kntr4_StopSoundShare(int32_t nPort);
KNTR4_API int Kntr4_SetVolume(int32_t nPort, uint16_t wVolume);
/* Extra amplification: nPercent (0..100) above full volume. */
KNTR4_API int Kntr4_AdjustWaveAudio(int32_t nPort, int32_t nPercent);

/* ---- capture and converters -------------------------------------------------------------- */

/* The shown picture as a BMP or JPEG file image; on KNTR4_ERR_BUFFER_SMALL the last argument
 * says the size needed. */
KNTR4_API int Kntr4_GetBMP(int32_t nPort, uint8_t* pBitmap, uint32_t nBufSize, uint32_t* pBmpSize);
KNTR4_API int Kntr4_GetJPEG(int32_t nPort, uint8_t* pJpeg, uint32_t nBufSize, uint32_t* pJpegSize);
/* A KNTR4_T_I420 picture to a BMP image in memory or to a BMP or JPEG file. */
KNTR4_API int Kntr4_ConvertToBmp(const uint8_t* pBuf, int32_t nSize, int32_t nWidth,
                                 int32_t nHeight, int32_t nType, uint8_t* pBmpBuf,
                                 int32_t nBmpBufSize, int32_t* pBmpSize);
KNTR4_API int Kntr4_ConvertToBmpFile(const uint8_t* pBuf, int32_t nSize, int32_t nWidth,
                                     int32_t nHeight, int32_t nType, const char* szFileName);
KNTR4_API int Kntr4_ConvertToJpegFile(const uint8_t* pBuf, int32_t nSize, int32_t nWidth,
                                      int32_t nHeight, int32_t nType, const char* szFileName);

/* ---- callbacks: a null function with a null user value unregisters ------------------------ */

KNTR4_API int Kntr4_SetDisplayCallBackEx(int32_t nPort, KNTR4_DISPLAY_CB fn, void* pUser);
/* Region 0 draws on the main picture, region 1 on the overview. */
KNTR4_API int Kntr4_RegisterDrawFunEx(int32_t nPort, int32_t nRegion, KNTR4_DRAW_CB fn,
                                      void* pUser);
KNTR4_API int Kntr4_SetDecCallBackExMend(int32_t nPort, KNTR4_DEC_CB fn, char* pDest,
                                         int32_t nDestSize, void* pUser);
KNTR4_API int Kntr4_SetFileEndCallback(int32_t nPort, KNTR4_PORT_CB fn, void* pUser);
/* The file index is complete: frame numbers, reverse play and stepping back are exact. */
KNTR4_API int Kntr4_SetFileRefCallBack(int32_t nPort, KNTR4_PORT_CB fn, void* pUser);
KNTR4_API int Kntr4_SetCheckWatermarkCallBack(int32_t nPort, KNTR4_WATERMARK_CB fn, void* pUser);
KNTR4_API int Kntr4_SetEncTypeChangeCallBack(int32_t nPort, KNTR4_ENCTYPE_CHANGE_CB fn,
                                             void* pUser);
KNTR4_API int Kntr4_SetEncryptTypeCallBack(int32_t nPort, uint32_t nType, KNTR4_ENCRYPT_CB fn,
                                           void* pUser);
/* The same report as a plain type value. */
KNTR4_API int Kntr4_SetEncryptTypeValueCallBack(int32_t nPort, uint32_t nType,
                                                KNTR4_ENCRYPT_TYPE_CB fn, void* pUser);
KNTR4_API int Kntr4_SetRunTimeInfoCallBackEx(int32_t nPort, int32_t nModule, KNTR4_RUNTIME_CB fn,
                                             void* pUser);

#ifdef __cplusplus
}

/* C++ callers may register either form of the encryption-type callback under one name. */
inline int Kntr4_SetEncryptTypeCallBack(int32_t nPort, uint32_t nType, KNTR4_ENCRYPT_TYPE_CB fn,
                                        void* pUser)
{
    return Kntr4_SetEncryptTypeValueCallBack(nPort, nType, fn, pUser);
}
#endif

#endif /* KINETRA_H */
