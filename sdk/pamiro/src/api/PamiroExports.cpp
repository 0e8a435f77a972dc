// The C interface: each call is a shim that sets the thread's last error, catches every exception
// and maps the library's code to the call's result.
#include <cstring>
#include <exception>
#include <new>

#include "Pamiro.h"
#include "device/DeviceLibrary.h"
#include "device/DeviceSettings.h"
#include "pamiro/ResolutionTable.h"

namespace {

// One value per thread, so a failure on one thread does not disturb the code another thread is
// about to read.
thread_local uint32_t t_lastError = PAMIRO_ERR_NONE;

// Runs the call and stores its code even on success, so a good call resets an earlier error to
// PAMIRO_ERR_NONE. Exceptions derived from std::exception, such as std::bad_alloc, become
// PAMIRO_ERR_INTERNAL here, because C callers cannot handle them.
template <typename Call>
uint32_t Guarded(Call call)
{
    uint32_t error = PAMIRO_ERR_INTERNAL;
    try {
        error = call();
    } catch (const std::exception&) {
        error = PAMIRO_ERR_INTERNAL;
    }
    t_lastError = error;
    return error;
}

int Succeeded(uint32_t error)
{
    return error == PAMIRO_ERR_NONE ? 1 : 0;
}

// Copies the text with its terminating zero, or writes nothing. The size must exceed the length: a
// text of 5 characters needs at least 6 bytes, and a size of 0 fails even for an empty text.
bool CopyText(const std::string& text, char* out, uint32_t size)
{
    if (text.size() >= size) {
        return false;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

// Builds either record from the same picture size. The command, buffer and buffer size are checked
// first, so a bad argument costs no exchange with the device. The buffer and the returned length
// are written only once the size has mapped to a code, so they stay untouched on failure.
uint32_t FillConfig(int32_t userId, uint32_t command, int32_t channel, void* buffer,
                    uint32_t bufferSize, uint32_t* returned)
{
    uint32_t recordSize = 0;
    if (command == PAMIRO_GET_RESOLUTION_CFG) {
        recordSize = PAMIRO_RESOLUTION_CFG_SIZE;
    } else if (command == PAMIRO_GET_VIDEO_STANDARD_CFG) {
        recordSize = PAMIRO_VIDEO_STANDARD_CFG_SIZE;
    } else {
        return PAMIRO_ERR_UNSUPPORTED;
    }
    if (buffer == nullptr) {
        return PAMIRO_ERR_PARAM;
    }
    if (bufferSize < recordSize) {
        return PAMIRO_ERR_BUFFER_SMALL;
    }
    uint32_t width = 0;
    uint32_t height = 0;
    const uint32_t error =
        pamiro::DeviceLibrary::Instance().ChannelPictureSize(userId, channel, width, height);
    if (error != PAMIRO_ERR_NONE) {
        return error;
    }
    pamiro::ResolutionCode code{};
    // A size that is not in the table cannot be expressed in either record. For 1920x1080 the
    // result is code 27 with standard 2, of which each command reports one half.
    if (!pamiro::ResolutionCodeOfSize(static_cast<int>(width), static_cast<int>(height), code)) {
        return PAMIRO_ERR_NO_CONFIG;
    }
    auto* bytes = static_cast<uint8_t*>(buffer);
    std::memset(bytes, 0, recordSize);
    if (command == PAMIRO_GET_RESOLUTION_CFG) {
        bytes[PAMIRO_RESOLUTION_CODE_OFFSET] = code.code;
    } else {
        // Copied bytewise, as the caller's buffer need not be aligned for an int32_t.
        std::memcpy(bytes + PAMIRO_VIDEO_STANDARD_OFFSET, &code.standard, sizeof(code.standard));
    }
    if (returned != nullptr) {
        *returned = recordSize;
    }
    return PAMIRO_ERR_NONE;
}

}  // namespace

extern "C" {

int PAMIRO_Init(void)
{
    return Succeeded(Guarded([] { return pamiro::DeviceLibrary::Instance().Init(); }));
}

int PAMIRO_Cleanup(void)
{
    return Succeeded(Guarded([] { return pamiro::DeviceLibrary::Instance().Cleanup(); }));
}

// Bypasses Guarded, so reading the code does not reset it and a second read gives the same value.
uint32_t PAMIRO_GetLastError(void)
{
    return t_lastError;
}

// The address of the device record doubles as the token by which PAMIRO_CancelLogin finds this
// call, so concurrent logins need separate records to be cancelled separately. With a null record
// the login works but cannot be cancelled.
int32_t PAMIRO_Login(const char* sDVRIP, uint16_t wDVRPort, const char* sUserName,
                     const char* sPassword, PAMIRO_DEVICE_INFO* lpDeviceInfo)
{
    int32_t userId = -1;
    const uint32_t error = Guarded([&] {
        return pamiro::DeviceLibrary::Instance().Login(sDVRIP, wDVRPort, sUserName, sPassword,
                                                       lpDeviceInfo, userId);
    });
    if (error != PAMIRO_ERR_NONE) {
        return -1;
    }
    if (lpDeviceInfo != nullptr) {
        std::memset(lpDeviceInfo, 0, sizeof(*lpDeviceInfo));
    }
    return userId;
}

int PAMIRO_CancelLogin(const PAMIRO_DEVICE_INFO* lpDeviceInfo)
{
    return Succeeded(
        Guarded([&] { return pamiro::DeviceLibrary::Instance().CancelLogin(lpDeviceInfo); }));
}

int PAMIRO_Logout(int32_t lUserID)
{
    return Succeeded(Guarded([&] { return pamiro::DeviceLibrary::Instance().Logout(lUserID); }));
}

int32_t PAMIRO_RealPlay_V30(int32_t lUserID, const PAMIRO_CLIENT_INFO* lpClientInfo,
                            PAMIRO_REALDATA_CB fRealDataCallBack, void* pUser, int32_t bBlocked)
{
    (void)bBlocked;
    int32_t handle = -1;
    const uint32_t error = Guarded([&] {
        if (lpClientInfo == nullptr) {
            // The cast gives both returns of the lambda the same type; without it, int and
            // uint32_t would clash and the return type could not be deduced.
            return static_cast<uint32_t>(PAMIRO_ERR_PARAM);
        }
        return pamiro::DeviceLibrary::Instance().StartRealPlay(lUserID, *lpClientInfo,
                                                               fRealDataCallBack, pUser, handle);
    });
    return error == PAMIRO_ERR_NONE ? handle : -1;
}

int PAMIRO_StopRealPlay(int32_t lRealHandle)
{
    return Succeeded(
        Guarded([&] { return pamiro::DeviceLibrary::Instance().StopRealPlay(lRealHandle); }));
}

int PAMIRO_GetDVRConfig(int32_t lUserID, uint32_t dwCommand, int32_t lChannel, void* lpOutBuffer,
                        uint32_t dwOutBufferSize, uint32_t* lpBytesReturned)
{
    return Succeeded(Guarded([&] {
        return FillConfig(lUserID, dwCommand, lChannel, lpOutBuffer, dwOutBufferSize,
                          lpBytesReturned);
    }));
}

// The user name is copied first, so when only the password buffer is too small, the call fails
// with the name already written.
int PAMIRO_GetDefaultLogin(char* sUserName, uint32_t dwUserNameSize, char* sPassword,
                           uint32_t dwPasswordSize)
{
    return Succeeded(Guarded([&] {
        if (sUserName == nullptr || sPassword == nullptr) {
            return static_cast<uint32_t>(PAMIRO_ERR_PARAM);
        }
        const pamiro::DeviceSettings settings = pamiro::DeviceSettings::Load();
        return CopyText(settings.defaultUser, sUserName, dwUserNameSize) &&
                       CopyText(settings.defaultPassword, sPassword, dwPasswordSize)
                   ? static_cast<uint32_t>(PAMIRO_ERR_NONE)
                   : static_cast<uint32_t>(PAMIRO_ERR_BUFFER_SMALL);
    }));
}

}  // extern "C"
