/* The conversion layer: probes media files and converts a file, or a live stream fed block by
 * block, into a chosen container with chosen video and audio, on its own worker thread, with pause,
 * stop and progress. Every call is safe from any thread on a valid handle; one handle is driven by
 * one thread at a time (a live feeder and its controller share it under their own lock). 0 is
 * success; a failure returns a TVX_ERR_ code, which TVX_GetLastError then returns on the calling
 * thread. */
#ifndef TREVOX_H
#define TREVOX_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* TVX_HANDLE;

/* A source's or a target's media description. A target's 0 in a bit rate, size, frame rate or
 * sample rate means "as the source". Video bit rates are kbit/s, audio bit rates bit/s. */
typedef struct MEDIA_INFO {
    int32_t dwSysFormat; /* 1 block stream, 2 PS, 3 TS, 4 RTP, 5 MP4/MOV/3GP, 6 ASF, 7 AVI, 10 FLV,
                            33 MOV, 34 3GP, 35 MKV, 36 WEBM, 37 SWF, 38 RM */
    int32_t dwHasVideo;
    int32_t dwHasAudio;
    int32_t dwReserved0;
    int32_t dwVideoCodec; /* 0 none, 1 block-stream H.264, 2 MPEG-2, 3 MPEG-4, 4 MJPEG, 5 H.265,
                             0x100 H.264, 0x801.. others */
    int32_t dwReserved1;
    int32_t dwVideoBitRate;
    float fVideoFrameRate;
    uint16_t wVideoWidth;
    uint16_t wVideoHeight;
    uint8_t byReserved2[140];
    int32_t dwAudioCodec; /* 0 none, 0x2000 MP2, 0x2001 AAC, 0x7001 PCM, 0x7110 G.711 mu-law,
                             0x7111 G.711 A-law, 0x7221 G.722, 0x7262 G.726, 0x8001.. others */
    int32_t dwReserved3;
    uint16_t wAudioChannels;
    uint16_t wBitsPerSample;
    int32_t dwSampleRate;
    int32_t dwAudioBitRate;
    int32_t dwReserved5;
    /* Ours, filled by TVX_GetFileInfo: the length in milliseconds and the number of video frames
     * (0 when unknown). */
    int64_t llDurationMs;
    int64_t llVideoFrames;
    /* Ours, filled by TVX_GetFileInfo: the names of the video and audio codecs as the file
     * stores them ("AV1", "FFV1"), also of those without a code here; empty without the stream. */
    char szVideoCodecName[16];
    char szAudioCodecName[16];
    uint8_t byReserved4[168];
} MEDIA_INFO;

/* A live source's system header: the 40-byte media header its stream starts with. */
typedef struct SOURCE_SESSION_INFO {
    int32_t dwType; /* 1 */
    uint32_t dwHeaderLen;
    const uint8_t* pHeader; /* copied; valid during the call only */
} SOURCE_SESSION_INFO;

#define TVX_ERR_INVALID_HANDLE 0x80000001u
#define TVX_ERR_INVALID_ARGUMENT 0x80000002u
#define TVX_ERR_OPEN_SOURCE 0x80000003u
#define TVX_ERR_UNSUPPORTED_SOURCE 0x80000004u
#define TVX_ERR_UNSUPPORTED_TARGET 0x80000005u
#define TVX_ERR_OPEN_TARGET 0x80000006u
#define TVX_ERR_STATE 0x80000007u
#define TVX_ERR_READ 0x80000008u
#define TVX_ERR_DECODE 0x80000009u
#define TVX_ERR_ENCODE 0x8000000Au
#define TVX_ERR_WRITE 0x8000000Bu
#define TVX_ERR_NEED_KEY 0x8000000Cu
#define TVX_ERR_WRONG_KEY 0x8000000Du
#define TVX_ERR_STALLED 0x8000000Eu
#define TVX_ERR_MEMORY 0x8000000Fu
/* Ours: the target container refused the media it was given (TVX_GetLastErrorCause says why). */
#define TVX_ERR_MUX 0x80000010u

TVX_HANDLE TVX_CreateHandle(void);
/* Stops a running conversion, finalising its output, then frees the handle. */
int32_t TVX_DestroyHandle(TVX_HANDLE handle);

/* Probes the file at `path` (UTF-8) into `info`. */
int32_t TVX_GetFileInfo(TVX_HANDLE handle, const char* path, MEDIA_INFO* info);
/* After TVX_SetSourceSessionInfo: the live source's description from its header. */
int32_t TVX_GetSourceMediaInfo(TVX_HANDLE handle, MEDIA_INFO* info);
/* `type` 1: `session` holds the live stream's media header; anything else is refused. */
int32_t TVX_SetSourceSessionInfo(TVX_HANDLE handle, int32_t type, SOURCE_SESSION_INFO* session);
/* The target container and codecs; refused when this layer cannot write them. */
int32_t TVX_SetTargetMediaInfo(TVX_HANDLE handle, MEDIA_INFO* info);
/* `type` 1: the key of an encrypted recording, its bytes up to the first NUL within `length`
 * (at most 31). An all-zero key means "none" and is accepted. */
int32_t TVX_SetDecryptKey(TVX_HANDLE handle, int32_t type, const char* key, int32_t length);
/* `type` 1: live input starts a new output file at every `sizeMB` megabytes (at a key frame); the
 * follow-on files take the target's stem with "_1", "_2", ... */
int32_t TVX_SetFileSwitch(TVX_HANDLE handle, int32_t type, int32_t sizeMB);
/* Starts converting `source` (null: live input through TVX_InputSourceData) into `target`, whose
 * folder exists. Returns once the source and target are open; the work goes on on the layer's
 * thread. */
int32_t TVX_Start(TVX_HANDLE handle, const char* source, const char* target);
/* Live input: `kind` 0 audio and video, 1 video only, -1 no video. Blocks before TVX_Start are
 * refused (TVX_ERR_STATE) and change nothing. */
int32_t TVX_InputSourceData(TVX_HANDLE handle, int32_t kind, const uint8_t* data, int32_t length);
/* The done fraction, exactly 1.0 once the output is complete. A failed conversion returns its
 * error code here. */
int32_t TVX_GetProgress(TVX_HANDLE handle, float* progress);
int32_t TVX_Pause(TVX_HANDLE handle, int32_t pause);
/* Stops and finalises the output, which stays playable; the handle can start again. A file
 * conversion stops at once; live input is converted up to the last block fed. */
int32_t TVX_Stop(TVX_HANDLE handle);
/* The code of the calling thread's last failed call, 0 after a success. */
uint32_t TVX_GetLastError(void);

#ifdef __cplusplus
}
#endif

#endif /* TREVOX_H */
