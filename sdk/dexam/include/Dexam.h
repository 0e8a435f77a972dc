/* Dexam, the desktop capture encoder: grabs the X display named by $DISPLAY, encodes it as
 * H.264 and hands the result to the registered callback as an MPEG-2 program stream, one block per
 * picture, on the encoder's own thread. A screen whose size changes is grabbed at its new size and
 * scaled to the encoded size it had at the start, so the stream goes on. No callback runs after
 * Dexam_Stop or Dexam_DestroyHandle returns. Results: 0 on success, else one of the codes below. */
#ifndef DEXAM_H
#define DEXAM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DEXAM_OK 0
#define DEXAM_E_HANDLE ((int32_t)0x80000101u)  /* null or unknown handle */
#define DEXAM_E_PARAM ((int32_t)0x80000102u)   /* null record or values out of range */
#define DEXAM_E_STATE ((int32_t)0x80000103u)   /* started already, or not started */
#define DEXAM_E_DISPLAY ((int32_t)0x80000104u) /* the display cannot be grabbed */
#define DEXAM_E_ENCODER ((int32_t)0x80000105u) /* the H.264 encoder cannot be opened */

/* One encoded block: program stream bytes (pack header, system header and map before each key
 * picture, then the picture's PES packets). Valid during the callback only. */
typedef struct _ENCODED_STREAM_ {
    const uint8_t* data;
    uint32_t length;
    uint32_t keyFrame;  /* 1 when the block holds a key picture */
    uint64_t timeStamp; /* milliseconds since Dexam_Start */
} _ENCODED_STREAM_;

/* The capture and encoding parameters, eleven 32-bit values. */
typedef struct _ENCODED_STREAM_PARA_ {
    uint32_t screen;       /* the X screen of the display: 0 */
    uint32_t frameRate;    /* pictures per second, 1..60 */
    uint32_t regionX;      /* the grabbed region's left edge (with a region size) */
    uint32_t regionY;      /* and top edge */
    uint32_t regionWidth;  /* 0: the whole screen */
    uint32_t regionHeight; /* 0: the whole screen */
    uint32_t width;        /* the encoded picture, even, 16..4096; 0 and 0: the grabbed area's */
    uint32_t height;       /* size at the start, made even and scaled down to fit */
    uint32_t bitRate;    /* bits per second */
    uint32_t maxBitRate; /* the highest rate a second may reach */
    uint32_t bufferSize; /* bits of the rate control's buffer */
} _ENCODED_STREAM_PARA_;

typedef void (*DexamStreamCallBack)(_ENCODED_STREAM_* stream, void* user);

void* Dexam_CreateHandle(void);
int32_t Dexam_RegisterStreamCallBack(void* handle, DexamStreamCallBack callback, void* user);
int32_t Dexam_SetStreamPara(void* handle, const _ENCODED_STREAM_PARA_* para);
int32_t Dexam_Start(void* handle);
int32_t Dexam_Stop(void* handle);
/* Why a started capture stopped by itself: DEXAM_E_DISPLAY when a picture could not be grabbed
 * (the display closed, or shrank below the grabbed region), DEXAM_E_ENCODER when one could not be
 * encoded; DEXAM_OK while it runs, and after a start or a stop asked for by the caller. */
int32_t Dexam_GetCaptureResult(void* handle);
/* Stops a running capture first. */
void Dexam_DestroyHandle(void* handle);

#ifdef __cplusplus
}
#endif

#endif /* DEXAM_H */
