/* Pelliton, the server module: result codes and the records that cross its C interface.
 * An outside host drives the module; every export returns 0 (a created publish slot: its index)
 * or one of the codes below. */
#ifndef PELLITON_H
#define PELLITON_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes: 32-bit values with the high bit set (negative as signed integers). */
typedef int32_t PelError;
#define PEL_OK ((PelError)0)
#define PEL_ERR_NO_SESSION ((PelError)0x80000000u)
#define PEL_ERR_UNSUPPORTED ((PelError)0x80000001u)
#define PEL_ERR_NO_MEMORY ((PelError)0x80000002u)
#define PEL_ERR_BAD_ARGUMENT ((PelError)0x80000003u)
#define PEL_ERR_WRONG_STATE ((PelError)0x80000004u)
#define PEL_ERR_NO_FREE_SLOT ((PelError)0x80000005u)
#define PEL_ERR_NAME_IN_USE ((PelError)0x80000006u)
#define PEL_ERR_NOT_FOUND ((PelError)0x80000099u)
#define PEL_ERR_SYSTEM ((PelError)0x80000100u)

#define PEL_MAX_PUBLISH_SLOTS 500

/* What the host hands over when it creates a publish: the same field order as the 32-bit record,
 * with native pointers. */
typedef struct PelPublishInfo {
    int32_t formatType;       /* 0 */
    int32_t headerLength;     /* length of the media header: 40 */
    const void* header;       /* the stream's 40-byte media header */
    int32_t nameBufferLength; /* size of the caller's name buffer */
    const char* name;         /* the publish name, zero-terminated */
} PelPublishInfo;

/* The host's message callback: (slot index, text, user pointer); its result is not used. It runs
   on a server thread while that publish is in use: it must not call this module's functions nor
   wait for a thread that does. Once HLS_RVH_SetMsgCallBack returns, the callback it replaced is
   not running and is never called again. */
typedef int (*RvhPublishMsgCallback)(int32_t index, const char* text, void* user);

/* Server types of HLS_RVH_Create. */
#define PEL_SERVER_HLS 0
#define PEL_SERVER_RTSP 2

/* Parameter type 0 of an HLS publish (8 bytes). */
typedef struct HlsPublishParam {
    uint32_t allowCache;     /* low 16 bits: 0 writes "#EXT-X-ALLOW-CACHE:NO" */
    uint32_t segmentSeconds; /* 1..10 sets the shortest segment; other values keep it (4) */
} HlsPublishParam;

/* One SRTP stream's keys (292 bytes, no pointers: the byte layout of the record). */
typedef struct SrtpKeyBlock {
    uint32_t ssrcKind;        /* 1: one specific SSRC */
    uint32_t ssrc;            /* written into every packet sent to an encrypting client */
    uint32_t services;        /* bit 0 confidentiality, bit 1 authentication */
    uint32_t cipherType;      /* 0 none, 1 AES-128 counter mode */
    uint32_t cipherKeyLength; /* bytes with the salt: 30 */
    uint32_t authType;        /* 0 none, 3 HMAC-SHA1 */
    uint32_t authKeyLength;   /* 20 */
    uint32_t tagLength;       /* 10 */
    uint32_t reserved;
    uint8_t key[256]; /* 16-byte master key, 14-byte master salt; the rest unused */
} SrtpKeyBlock;

/* Parameter type 2 of an RTSP publish: the stream's description (native pointers). */
typedef struct RtspMediaDesc {
    const char* sessionName; /* or null */
    int32_t reserved1[3];
    uint32_t videoCodec; /* a VideoCodec code: 1 and 256 are H.264 */
    int32_t videoPayloadType;
    const uint8_t* sps; /* the sequence parameter set, with or without a start code */
    int32_t spsLength;
    int32_t reserved2;
    const uint8_t* pps;
    int32_t ppsLength;
    uint32_t audioCodec; /* an AudioCodec code; 0: no audio track */
    int32_t audioPayloadType;
    uint8_t reserved3[4];
    uint32_t audioSampleRate; /* AAC: the sampling rate, its track's RTP clock; 0 when unknown */
    uint32_t audioChannels;   /* AAC: the channel count; 0 when unknown */
    uint8_t audioConfig[2];   /* AAC: the stream's AudioSpecificConfig; zero when unknown */
    uint8_t reserved5[10];
    SrtpKeyBlock videoKey;
    SrtpKeyBlock audioKey;
    uint8_t reserved4[296];
} RtspMediaDesc;

PelError HLS_RVH_Create(int32_t serverType, int32_t port);
PelError HLS_RVH_Destory(void);
PelError HLS_RVH_Start(int32_t workerThreads);
PelError HLS_RVH_Stop(void);
/* The slot index 0..499, or an error. */
PelError HLS_RVH_CreatePublish(const PelPublishInfo* info);
PelError HLS_RVH_SetMsgCallBack(int32_t index, RvhPublishMsgCallback callback, void* user);
PelError HLS_RVH_DestoryPublish(int32_t index);
PelError HLS_RVH_StartPublish(int32_t index);
PelError HLS_RVH_StopPublish(int32_t index);
PelError HLS_RVH_SetPublishParam(int32_t index, int32_t type, const void* body, int32_t size);
PelError HLS_RVH_InputData(int32_t index, int32_t dataType, const void* data, int32_t length);

#ifdef __cplusplus
}
#endif

#endif /* PELLITON_H */
