/* The file analyser: a second opinion on whether a media file can be converted, by opening it and
 * decoding its first pictures (or sounds). Any thread; a handle is used by one thread at a time.
 * 0 is success; failures return a SCOPRA_ERR_ code, which SCOPRA_GetLastError then returns on the
 * calling thread. */
#ifndef SCOPRA_H
#define SCOPRA_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* SCOPRA_HANDLE;

/* What SCOPRA_AnalyzeFileEX finds; 104 bytes, zero-filled by the caller. */
typedef struct SCOPRA_ANALYSIS {
    int32_t dwSysFormat;  /* the conversion layer's system format code */
    int32_t dwVideoCodec; /* its video and audio codes, 0 when absent */
    int32_t dwAudioCodec;
    int32_t dwWidth;
    int32_t dwHeight;
    int32_t dwDurationMs;
    int32_t dwPacketsRead;   /* packets of the checked stream read */
    int32_t dwFramesDecoded; /* of them decoded */
    uint8_t byReserved[68];
    int32_t dwUnusable; /* 0 the file can be converted; else a SCOPRA_UNUSABLE_ reason */
} SCOPRA_ANALYSIS;

#define SCOPRA_UNUSABLE_OPEN 1   /* not a media file that opens */
#define SCOPRA_UNUSABLE_DECODE 2 /* no picture or sound of it decodes */

#define SCOPRA_ERR_INVALID_HANDLE 0x80000001u
#define SCOPRA_ERR_INVALID_ARGUMENT 0x80000002u
#define SCOPRA_ERR_UNUSABLE 0x80000003u
#define SCOPRA_ERR_MEMORY 0x80000004u

SCOPRA_HANDLE SCOPRA_CreateHandle(void);
/* Analyses the file at `path` (UTF-8) into `result` (a SCOPRA_ANALYSIS). 0 when the file can be
 * converted; SCOPRA_ERR_UNUSABLE with dwUnusable set when it cannot. */
int32_t SCOPRA_AnalyzeFileEX(SCOPRA_HANDLE handle, const char* path, void* result);
int32_t SCOPRA_DestroyHandle(SCOPRA_HANDLE handle);
uint32_t SCOPRA_GetLastError(void);

#ifdef __cplusplus
}
#endif

#endif /* SCOPRA_H */
