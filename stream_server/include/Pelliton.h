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

/* The host's message callback: (slot index, text, user pointer); its result is not used. */
typedef int (*RvhPublishMsgCallback)(int32_t index, const char* text, void* user);

#ifdef __cplusplus
}
#endif

#endif /* PELLITON_H */
