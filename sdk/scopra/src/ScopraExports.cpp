// The SCOPRA_ calls: the conversion layer describes the file (it reads every container the suite
// converts, our own among them); files that libavformat reads must also decode.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_set>

#include "DecodeCheck.h"
#include "Scopra.h"
#include "Trevox.h"
#include "media/MediaHeader.h"

static_assert(sizeof(SCOPRA_ANALYSIS) == 104, "the analysis block is 104 bytes");
static_assert(offsetof(SCOPRA_ANALYSIS, dwUnusable) == 100);

namespace {

// Kept per thread, so a failure on one thread does not overwrite the code another is about to
// read.
thread_local uint32_t t_lastError = 0;

// The analyser keeps no state per handle: a handle only has to be known.
struct HandleSet {
    std::mutex mutex;
    std::unordered_set<SCOPRA_HANDLE> handles;
};

// Built on first use, which C++ makes thread-safe, so it does not depend on the order of static
// initialisation.
HandleSet& Handles()
{
    static HandleSet set;
    return set;
}

// The lock covers the lookup alone, so analyses on different handles run side by side.
bool Known(SCOPRA_HANDLE handle)
{
    std::lock_guard<std::mutex> lock(Handles().mutex);
    return Handles().handles.count(handle) != 0;
}

// Stores the code for SCOPRA_GetLastError and returns the same bits as signed: 0x80000003 comes
// back as -2147483645.
int32_t Result(uint32_t code)
{
    t_lastError = code;
    return static_cast<int32_t>(code);
}

// Our own block stream and RTP file are not libavformat's: the conversion layer's description,
// with pictures in it, is the whole check.
bool IsOwnFormat(int32_t sysFormat)
{
    return sysFormat == SYSTEM_NATIVE || sysFormat == SYSTEM_RTP;
}

int32_t Analyze(const char* path, SCOPRA_ANALYSIS& result)
{
    TVX_HANDLE converter = TVX_CreateHandle();
    if (converter == nullptr) {
        return Result(SCOPRA_ERR_MEMORY);
    }
    MEDIA_INFO info;
    std::memset(&info, 0, sizeof(info));
    const bool described = TVX_GetFileInfo(converter, path, &info) == 0;
    // The description is already in `info`, so the converter can go before the outcome is
    // examined, on both paths.
    TVX_DestroyHandle(converter);
    if (!described) {
        result.dwUnusable = SCOPRA_UNUSABLE_OPEN;
        return Result(SCOPRA_ERR_UNUSABLE);
    }
    result.dwSysFormat = info.dwSysFormat;
    result.dwVideoCodec = info.dwVideoCodec;
    result.dwAudioCodec = info.dwAudioCodec;
    result.dwWidth = info.wVideoWidth;
    result.dwHeight = info.wVideoHeight;
    result.dwDurationMs = static_cast<int32_t>(info.llDurationMs);
    if (IsOwnFormat(info.dwSysFormat)) {
        // A file without video passes here; one that declares video but has no frames counts as
        // undecodable.
        const bool pictures = info.dwHasVideo == 0 || info.llVideoFrames > 0;
        result.dwUnusable = pictures ? 0 : SCOPRA_UNUSABLE_DECODE;
    } else {
        uint8_t magic[4] = {};
        std::FILE* file = std::fopen(path, "rb");
        // A file shorter than four bytes counts as having no header, and CheckDecoding then reads
        // it from its first byte.
        const bool headed = file != nullptr && std::fread(magic, 1, 4, file) == 4 &&
                            std::memcmp(magic, &MAGIC_MEDIA_HEADER, 4) == 0;
        if (file != nullptr) {
            std::fclose(file);
        }
        // strnlen bounds the copy in case the name fills its array with no terminating NUL.
        const std::string videoName(info.szVideoCodecName,
                                    strnlen(info.szVideoCodecName, sizeof(info.szVideoCodecName)));
        // The packet and frame counts are added to what `result` already holds, and they also
        // limit the decoding loop, hence the caller's zero-filled block.
        if (!scopra::CheckDecoding(path, headed, videoName, result)) {
            result.dwUnusable = SCOPRA_UNUSABLE_OPEN;
        } else if (result.dwFramesDecoded == 0) {
            result.dwUnusable = SCOPRA_UNUSABLE_DECODE;
        }
    }
    return Result(result.dwUnusable == 0 ? 0 : SCOPRA_ERR_UNUSABLE);
}

}  // namespace

extern "C" {

SCOPRA_HANDLE SCOPRA_CreateHandle(void)
{
    try {
        // The one-byte allocation only supplies an address that no other live handle shares.
        auto* handle = new char;
        std::lock_guard<std::mutex> lock(Handles().mutex);
        Handles().handles.insert(handle);
        t_lastError = 0;
        return handle;
    } catch (const std::bad_alloc&) {
        t_lastError = SCOPRA_ERR_MEMORY;
        return nullptr;
    }
}

int32_t SCOPRA_AnalyzeFileEX(SCOPRA_HANDLE handle, const char* path, void* result)
{
    if (!Known(handle)) {
        return Result(SCOPRA_ERR_INVALID_HANDLE);
    }
    if (path == nullptr || *path == '\0' || result == nullptr) {
        return Result(SCOPRA_ERR_INVALID_ARGUMENT);
    }
    try {
        // Running out of memory must become a code here, as callers of the C interface cannot
        // catch exceptions.
        return Analyze(path, *static_cast<SCOPRA_ANALYSIS*>(result));
    } catch (const std::bad_alloc&) {
        return Result(SCOPRA_ERR_MEMORY);
    }
}

int32_t SCOPRA_DestroyHandle(SCOPRA_HANDLE handle)
{
    std::lock_guard<std::mutex> lock(Handles().mutex);
    // Erasing comes first and decides: an unknown or already destroyed handle is reported and
    // never reaches the delete.
    if (Handles().handles.erase(handle) == 0) {
        return Result(SCOPRA_ERR_INVALID_HANDLE);
    }
    // Cast back to the type it was allocated as, since deleting through a void pointer is
    // undefined.
    delete static_cast<char*>(handle);
    return Result(0);
}

uint32_t SCOPRA_GetLastError(void)
{
    // Reading does not clear the code; it stays until a later call on this thread sets another.
    return t_lastError;
}

}  // extern "C"
