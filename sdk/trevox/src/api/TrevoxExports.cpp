// The TVX_ calls: each finds its handle in the table (an unknown or null one fails cleanly), calls
// the Converter, catches every exception and keeps the caller's last error.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "Converter.h"
#include "LibraryFailure.h"
#include "Trevox.h"
#include "TrevoxEnd.h"

// Callers fill and read these structs across the C boundary, so their layout is part of the
// interface: a field that moves stops the build here instead of shifting what a caller sees.
static_assert(sizeof(MEDIA_INFO) == 416, "MEDIA_INFO is 416 bytes");
static_assert(offsetof(MEDIA_INFO, dwVideoCodec) == 16);
static_assert(offsetof(MEDIA_INFO, dwVideoBitRate) == 24);
static_assert(offsetof(MEDIA_INFO, fVideoFrameRate) == 28);
static_assert(offsetof(MEDIA_INFO, wVideoWidth) == 32);
static_assert(offsetof(MEDIA_INFO, wVideoHeight) == 34);
static_assert(offsetof(MEDIA_INFO, dwAudioCodec) == 176);
static_assert(offsetof(MEDIA_INFO, wAudioChannels) == 184);
static_assert(offsetof(MEDIA_INFO, wBitsPerSample) == 186);
static_assert(offsetof(MEDIA_INFO, dwSampleRate) == 188);
static_assert(offsetof(MEDIA_INFO, dwAudioBitRate) == 192);
static_assert(offsetof(MEDIA_INFO, llDurationMs) == 200);
static_assert(offsetof(MEDIA_INFO, szVideoCodecName) == 216);
static_assert(offsetof(MEDIA_INFO, szAudioCodecName) == 232);
static_assert(sizeof(SOURCE_SESSION_INFO) == 16, "x86-64: two 32-bit fields and a pointer");

namespace {

// Kept per thread, so calls on other threads cannot overwrite them; a caller has to ask for the
// error on the thread that made the failing call.
thread_local uint32_t t_lastError = 0;
thread_local std::string t_lastCause;

// Maps each handle to a shared converter. The handle is the converter's address, but it is only
// compared as a key and not dereferenced, so a stale or null one is simply not found. Find hands
// out its own reference, which keeps a converter alive through a running call even when another
// thread removes it meanwhile. The mutex guards the map alone and is not held while a converter
// works.
class ConverterTable {
public:
    TVX_HANDLE Add(std::shared_ptr<trevox::Converter> converter)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Read before the move below, which leaves `converter` empty.
        TVX_HANDLE handle = converter.get();
        m_converters.emplace(handle, std::move(converter));
        return handle;
    }

    std::shared_ptr<trevox::Converter> Find(TVX_HANDLE handle)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_converters.find(handle);
        return it == m_converters.end() ? nullptr : it->second;
    }

    std::shared_ptr<trevox::Converter> Remove(TVX_HANDLE handle)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_converters.find(handle);
        if (it == m_converters.end()) {
            return nullptr;
        }
        // Taken out of the map before the entry is erased, so the last reference is not dropped
        // under the lock and the caller can still stop the converter.
        std::shared_ptr<trevox::Converter> converter = std::move(it->second);
        m_converters.erase(it);
        return converter;
    }

private:
    std::mutex m_mutex;
    std::unordered_map<TVX_HANDLE, std::shared_ptr<trevox::Converter>> m_converters;
};

ConverterTable& Table()
{
    // Built on the first call; the language makes that first construction safe against threads
    // arriving together.
    static ConverterTable table;
    return table;
}

// Records the outcome for TVX_GetLastError and returns it. Success also clears the cause; a
// failure leaves the cause alone, so one set during the call survives.
int32_t Result(uint32_t code)
{
    t_lastError = code;
    if (code == 0) {
        t_lastCause.clear();
    }
    return static_cast<int32_t>(code);
}

// A failure noted by the libraries on the calling thread during a call is that call's cause.
int32_t WithCause(int32_t code)
{
    // Taken on success too, so a failure the call recovered from does not linger. A cause already
    // set by the call itself wins over the library's.
    const std::string cause = trevox::CauseOf(trevox::TakeLibraryFailure());
    if (code != 0 && t_lastCause.empty()) {
        t_lastCause = cause;
    }
    return code;
}

// Runs one call on the handle's converter, and is the common path of the exports that work on an
// existing handle. It holds a reference for the whole call and turns standard exceptions into
// codes, since none may cross into C callers.
template <typename Call>
int32_t WithConverter(TVX_HANDLE handle, Call call)
{
    t_lastCause.clear();
    // The result is dropped on purpose: a failure noted on this thread before the call must not be
    // reported as this call's cause.
    trevox::TakeLibraryFailure();
    try {
        const std::shared_ptr<trevox::Converter> converter = Table().Find(handle);
        if (!converter) {
            return Result(TVX_ERR_INVALID_HANDLE);
        }
        // Result comes before WithCause, because it clears the cause on 0, and the cause is filled
        // in only for a code other than 0.
        return WithCause(Result(call(*converter)));
    } catch (const std::bad_alloc&) {
        // Has to precede the handler below, which would also match bad_alloc and report a state
        // error instead.
        return Result(TVX_ERR_MEMORY);
    } catch (const std::exception&) {
        return Result(TVX_ERR_STATE);
    }
}

}  // namespace

extern "C" {

TVX_HANDLE TVX_CreateHandle(void)
{
    try {
        TVX_HANDLE handle = Table().Add(std::make_shared<trevox::Converter>());
        Result(0);
        return handle;
    } catch (const std::exception&) {
        t_lastError = TVX_ERR_MEMORY;
        return nullptr;
    }
}

int32_t TVX_DestroyHandle(TVX_HANDLE handle)
{
    try {
        // Removal comes first, so new calls no longer find the handle while the converter stops.
        // Calls already running hold their own reference, and the object is freed when the last of
        // them lets go.
        std::shared_ptr<trevox::Converter> converter = Table().Remove(handle);
        if (!converter) {
            return Result(TVX_ERR_INVALID_HANDLE);
        }
        converter->Stop();
        return Result(0);
    } catch (const std::exception&) {
        return Result(TVX_ERR_STATE);
    }
}

// Capturing by reference works here and in the calls below because WithConverter runs the lambda
// before it returns.
int32_t TVX_GetFileInfo(TVX_HANDLE handle, const char* path, MEDIA_INFO* info)
{
    return WithConverter(handle, [&](trevox::Converter& c) { return c.GetFileInfo(path, info); });
}

int32_t TVX_GetSourceMediaInfo(TVX_HANDLE handle, MEDIA_INFO* info)
{
    return WithConverter(handle, [&](trevox::Converter& c) { return c.GetSourceMediaInfo(info); });
}

int32_t TVX_SetSourceSessionInfo(TVX_HANDLE handle, int32_t type, SOURCE_SESSION_INFO* session)
{
    return WithConverter(
        handle, [&](trevox::Converter& c) { return c.SetSourceSessionInfo(type, session); });
}

int32_t TVX_SetTargetMediaInfo(TVX_HANDLE handle, MEDIA_INFO* info)
{
    return WithConverter(handle, [&](trevox::Converter& c) { return c.SetTargetMediaInfo(info); });
}

int32_t TVX_SetDecryptKey(TVX_HANDLE handle, int32_t type, const char* key, int32_t length)
{
    return WithConverter(handle,
                         [&](trevox::Converter& c) { return c.SetDecryptKey(type, key, length); });
}

int32_t TVX_SetFileSwitch(TVX_HANDLE handle, int32_t type, int32_t sizeMB)
{
    return WithConverter(handle,
                         [&](trevox::Converter& c) { return c.SetFileSwitch(type, sizeMB); });
}

int32_t TVX_Start(TVX_HANDLE handle, const char* source, const char* target)
{
    return WithConverter(handle, [&](trevox::Converter& c) { return c.Start(source, target); });
}

int32_t TVX_InputSourceData(TVX_HANDLE handle, int32_t kind, const uint8_t* data, int32_t length)
{
    return WithConverter(
        handle, [&](trevox::Converter& c) { return c.InputSourceData(kind, data, length); });
}

int32_t TVX_GetProgress(TVX_HANDLE handle, float* progress)
{
    return WithConverter(handle, [&](trevox::Converter& c) {
        const uint32_t code = c.GetProgress(progress);
        if (code != 0) {
            // The converter's own account of the failure is stored before WithCause runs, which
            // then keeps it unless it is empty.
            t_lastCause = c.FailureCause();
        }
        return code;
    });
}

int32_t TVX_SetEndCallBack(TVX_HANDLE handle, TVX_EndCallBack ended, void* user)
{
    return WithConverter(
        handle, [&](trevox::Converter& c) { return c.SetEndCallBack(ended, handle, user); });
}

int32_t TVX_GetWrittenLength(TVX_HANDLE handle, int64_t* ms)
{
    return WithConverter(handle, [&](trevox::Converter& c) { return c.GetWrittenLength(ms); });
}

int32_t TVX_Pause(TVX_HANDLE handle, int32_t pause)
{
    return WithConverter(handle, [&](trevox::Converter& c) { return c.Pause(pause != 0); });
}

int32_t TVX_Stop(TVX_HANDLE handle)
{
    return WithConverter(handle, [&](trevox::Converter& c) { return c.Stop(); });
}

// Reading does not reset the code, so it can be asked for repeatedly until the next call on this
// thread replaces it.
uint32_t TVX_GetLastError(void)
{
    return t_lastError;
}

// Returns the full length of the cause without its terminator, whatever fits the buffer. A null
// buffer therefore asks for the size, and length plus one holds it all. With a cause of 10 bytes
// and a size of 4, 3 bytes and the terminator are written and 10 is returned.
int32_t TVX_GetLastErrorCause(char* text, int32_t size)
{
    if (text != nullptr && size > 0) {
        const size_t copied = std::min(t_lastCause.size(), static_cast<size_t>(size) - 1);
        std::memcpy(text, t_lastCause.data(), copied);
        text[copied] = '\0';
    }
    return static_cast<int32_t>(t_lastCause.size());
}

}  // extern "C"
