/* The portability runtime: initialisation, threads, string helpers, CPU figures and sleeping.
 * POSIX-backed; every call is safe from any thread. Results of 0 mean success unless noted. */
#ifndef VRT_H
#define VRT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t (*VRT_THREAD_ROUTINE)(void* arg);
typedef uintptr_t VRT_HANDLE;

int32_t VRT_Init(void);
void VRT_Fini(void);

/* Starts routine(arg) on a new thread. stackSize 0 keeps the default; the options are reserved and
 * must be 0. Returns a nonzero handle, 0 on failure. */
VRT_HANDLE VRT_Thread_Create(VRT_THREAD_ROUTINE routine, void* arg, uint32_t stackSize,
                             uint32_t option1, uint32_t option2, uint32_t option3);
/* Waits for the thread's end and releases the handle; 0 on success. */
int32_t VRT_Thread_Wait(VRT_HANDLE thread);

/* 0 when the first count characters match ignoring ASCII case. */
int32_t VRT_Strncasecmp(const char* a, const char* b, size_t count);
/* Copies up to count characters front to back, stopping after a NUL, which it copies too; safe
 * when dest lies before src in one buffer. Returns dest. */
char* VRT_Strncpy(char* dest, const char* src, size_t count);
/* The first occurrence of part in text, or NULL. */
const char* VRT_Strstr(const char* text, const char* part);

void VRT_Sleep(uint32_t milliseconds);
/* Number of online processors, at least 1. */
int32_t VRT_GetCPUNumber(void);
/* Fills one 56-byte record per processor (up to *setBytes bytes): u64 idle at byte 0, and four u64
 * at bytes 8, 16, 24, 32 whose sum is the total time including idle; *setBytes becomes the bytes
 * written. 0 on success. */
int32_t VRT_GetCPUPerformance(void* buffer, int32_t* setBytes);

#ifdef __cplusplus
}
#endif

#endif /* VRT_H */
