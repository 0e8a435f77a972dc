/* Beside the conversion layer's interface: the end of a conversion told as an event, so that a
 * caller learns it without asking TVX_GetProgress again and again, the cause of a failure and the
 * length of what was written. */
#ifndef TREVOX_END_H
#define TREVOX_END_H

#include "Trevox.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Runs on the layer's worker thread with the handle and the caller's `user`. */
typedef void (*TVX_EndCallBack)(TVX_HANDLE handle, void* user);

/* `ended` runs once for each conversion on `handle` that ends by itself, done or failed, after
 * TVX_GetProgress tells which; not for one that TVX_Stop ends. Null removes it. No call of it runs
 * after TVX_Stop, TVX_DestroyHandle or the next TVX_SetEndCallBack has returned; it must not call
 * those three on its own handle. */
int32_t TVX_SetEndCallBack(TVX_HANDLE handle, TVX_EndCallBack ended, void* user);

/* The cause of the calling thread's last failed call (TVX_Start, or TVX_GetProgress telling a
 * failed conversion) in the media libraries' or the system's own words ("No space left on
 * device", "Invalid argument"): at most `size` - 1 bytes and a NUL into `text`. Empty when the
 * failure came from no library, and after a success. Returns the length of the whole cause. */
int32_t TVX_GetLastErrorCause(char* text, int32_t size);

/* Once a conversion has ended (done, failed or stopped): the length of the media it wrote, in
 * milliseconds, from the first sample to the end of the last. What a source cut short or damaged
 * left is told by this length, not by how far into the source the work had come. Refused
 * (TVX_ERR_STATE) while a conversion runs and before the first. */
int32_t TVX_GetWrittenLength(TVX_HANDLE handle, int64_t* ms);

#ifdef __cplusplus
}
#endif

#endif /* TREVOX_END_H */
