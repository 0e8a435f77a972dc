// The C interface: each function finds the held port, runs one Port or converter call, catches
// every exception and turns the KNTR4_ERR_ code into the result and the port's last error.
#include <cstddef>
#include <cstring>
#include <fstream>
#include <new>

#include "Kinetra.h"
#include "decode/Picture.h"
#include "media/rec/RecordingKey.h"
#include "output/ImageConverter.h"
#include "port/DisplayControl.h"
#include "port/PortTable.h"
#include "sound/SoundMixer.h"

using kinetra::CallbackSet;
using kinetra::DisplayControl;
using kinetra::DisplaySettings;
using kinetra::Port;
using kinetra::PortTable;

// Checks the layout of the public records at build time, then passes C calls on to Port,
// DisplayControl, SoundMixer and ImageConverter through a few shared helpers. Most calls with a
// port number end up in OnPort, directly or by way of QueryPort, ChangeDisplay, Register or
// ShownPictureAs, while calls without one go through Detached. The lambda given to the helper
// checks arguments where needed and returns a code. Failures on a held port are stored in that
// port, the others in one orphan error kept by the PortTable. A caller takes a number with
// Kntr4_GetPort before anything else and gives it back with Kntr4_FreePort.
static_assert(sizeof(KNTR4_SYSTEM_TIME) == 28, "seven 32-bit fields");
static_assert(offsetof(KNTR4_FRAME_INFO, nType) == 12, "readers take the type at byte 12");
static_assert(offsetof(KNTR4_FRAME_INFO, nFrameRate) == 16, "and the frame rate at byte 16");
// Eight 32-bit words: four before the error code, the code itself at byte 4 * 4 = 16, and three
// reserved. A new field has to come out of the reserved words to keep the size.
static_assert(sizeof(KNTR4_RUNTIME_INFO) == 32, "32 bytes");
static_assert(offsetof(KNTR4_RUNTIME_INFO, nErrorCode) == 16, "the fifth word is the error");
// These offsets hold with 8-byte pointers: lPort fills bytes 0 to 3, four bytes of padding follow,
// pBuf takes 8 to 15, five 32-bit fields take 16 to 35, and padding brings nUser to 40. A build
// with 4-byte pointers stops here.
static_assert(offsetof(DisplayFrameInfo, pBuf) == 8 && offsetof(DisplayFrameInfo, nUser) == 40,
              "port, pixels, size, width, height, stamp, type, user in that order");
static_assert(sizeof(VieParam) == 72, "eighteen 32-bit fields");
static_assert(offsetof(KNTR4_SESSION_INFO, pData) == 8, "kind, length, text");

namespace {

// One byte for each part, the highest part on top, so this value is 0x01000000 and later versions
// compare as larger numbers.
constexpr uint32_t kSdkVersion = (1u << 24) | (0u << 16) | (0u << 8) | 0u;

// No exception may cross into a C caller, so whatever `op` throws ends here. Only std::bad_alloc
// keeps a meaning of its own; any other exception is reported as a parameter error. A code that
// `op` returns passes through unchanged.
uint32_t Guarded(const std::function<uint32_t()>& op)
{
    try {
        return op();
    } catch (const std::bad_alloc&) {
        return KNTR4_ERR_MEMORY;
    } catch (...) {
        return KNTR4_ERR_PARAM;
    }
}

// Runs `op` (Port& -> KNTR4_ERR_ code) on a held port.
template <typename Op>
int OnPort(int32_t number, Op op)
{
    // With no held port there is nowhere to store a port error, so the failure goes to the orphan
    // error, where Kntr4_GetLastError looks when given the same number.
    Port* port = PortTable::Instance().Find(number);
    if (port == nullptr) {
        PortTable::Instance().SetOrphanError(KNTR4_ERR_PORT);
        return 0;
    }
    const uint32_t code = Guarded([&] { return op(*port); });
    // Success is stored too, so a good call wipes the error of the one before it. Callers have to
    // read the error before their next call on the port.
    port->SetLastError(code);
    return code == KNTR4_ERR_NONE ? 1 : 0;
}

// A value from a held port: `op` (Port&, T&) -> code; 0 on failure.
template <typename T, typename Op>
T QueryPort(int32_t number, Op op)
{
    T value{};
    // Whatever `op` wrote before failing is thrown away, so a failed query gives 0 and never a
    // half-made value. Since 0 can also be a real answer, Kntr4_GetLastError is what tells the two
    // apart.
    return OnPort(number, [&](Port& port) { return op(port, value); }) != 0 ? value : T{};
}

// A call that names no port.
int Detached(const std::function<uint32_t()>& op)
{
    const uint32_t code = Guarded(op);
    // The orphan error is shared by the calls without a port and by calls on numbers that are not
    // held, so each of them overwrites the result of the last, also with success.
    PortTable::Instance().SetOrphanError(code);
    return code == KNTR4_ERR_NONE ? 1 : 0;
}

// A change of the port's display settings: `change` (DisplaySettings&) -> code.
template <typename Change>
int ChangeDisplay(int32_t number, Change change)
{
    // Setters hand in a lambda rather than touching the settings themselves, so the way a change
    // is applied is decided in Port::ChangeDisplay alone.
    return OnPort(number, [&](Port& port) { return port.ChangeDisplay(change); });
}

// `slot` names a member of CallbackSet. Fn is deduced from both the slot and the function, so a
// callback whose signature does not fit its slot fails to compile. A null function is passed on
// like any other, which is how callers unregister.
template <typename Fn>
int Register(int32_t number, kinetra::CallbackSlot<Fn> CallbackSet::*slot, Fn fn, void* user)
{
    return OnPort(number, [&](Port& port) {
        port.Callbacks().Set(slot, fn, user);
        return KNTR4_ERR_NONE;
    });
}

// Encodes the shown picture into the caller's buffer.
int ShownPictureAs(int32_t number, const char* format, uint8_t* out, uint32_t capacity,
                   uint32_t* written)
{
    return OnPort(number, [&](Port& port) {
        // Both pointers are required, even from a caller that only wants to learn the size; such a
        // caller passes a real buffer with a capacity of 0.
        if (out == nullptr || written == nullptr) {
            return KNTR4_ERR_PARAM;
        }
        const kinetra::PicturePtr shown = port.ShownPicture();
        if (!shown) {
            return KNTR4_ERR_NO_PICTURE;
        }
        kinetra::ImageConverter converter;
        const QByteArray bytes = converter.Encode(shown->planes, shown->width, shown->height, format);
        // An empty result carries no reason with it, so each encoding failure is reported as lack
        // of memory.
        if (bytes.isEmpty()) {
            return KNTR4_ERR_MEMORY;
        }
        *written = static_cast<uint32_t>(bytes.size());
        // The size has been reported by now, but nothing is copied. An image of 5000 bytes offered
        // a 4096-byte buffer sets *written to 5000 and leaves the buffer alone. The retry encodes
        // whatever picture is shown then, which may need more room again, so callers should be
        // ready to loop.
        if (static_cast<uint32_t>(bytes.size()) > capacity) {
            return KNTR4_ERR_BUFFER_SMALL;
        }
        std::memcpy(out, bytes.constData(), static_cast<size_t>(bytes.size()));
        return KNTR4_ERR_NONE;
    });
}

// Encodes a 4:2:0 picture; empty with `code` set on failure.
QByteArray EncodePlanes(const kinetra::PicturePlanes& planes, int32_t width, int32_t height,
                        const char* format, uint32_t& code)
{
    kinetra::ImageConverter converter;
    QByteArray bytes = converter.Encode(planes, width, height, format);
    // The code is set on both paths, so callers may test it without having to look at the bytes.
    code = bytes.isEmpty() ? KNTR4_ERR_MEMORY : KNTR4_ERR_NONE;
    return bytes;
}

// Encodes a caller's packed 4:2:0 picture; empty with `code` set on failure.
QByteArray EncodeI420(const uint8_t* data, int32_t size, int32_t width, int32_t height,
                      int32_t type, const char* format, uint32_t& code)
{
    // Set ahead of the checks so that the early return carries it; EncodePlanes replaces it once
    // the arguments have passed.
    code = KNTR4_ERR_PARAM;
    // The sign of size is tested before the cast, because a negative value would turn into a huge
    // size_t and pass the last comparison. By the w*h*3/2 rule of the format, a 640 x 480 picture
    // needs 460800 bytes; a longer buffer is accepted.
    if (data == nullptr || size <= 0 || type != KNTR4_T_I420 || width <= 0 || height <= 0 ||
        static_cast<size_t>(size) < kinetra::PicturePlanes::PackedSize(width, height)) {
        return QByteArray();
    }
    return EncodePlanes(kinetra::PicturePlanes::View(data, width, height), width, height, format,
                        code);
}

// Encoded bytes into the file `path`.
uint32_t WriteFile(const QByteArray& bytes, const char* path)
{
    // Encoding has already been done when the path is looked at, so a picture error is reported
    // ahead of a path error.
    if (path == nullptr || *path == '\0') {
        return KNTR4_ERR_PARAM;
    }
    // An existing file is emptied as soon as it is opened, so its old content is gone even if the
    // write then fails. Binary mode keeps newline bytes in the image from being translated.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.constData(), bytes.size());
    // If the open failed, the write above did nothing and the stream is still in its failed state,
    // so this one test covers both steps.
    return file.good() ? static_cast<uint32_t>(KNTR4_ERR_NONE)
                       : static_cast<uint32_t>(KNTR4_ERR_WRITE);
}

// A caller's packed 4:2:0 picture encoded into the file `path`.
uint32_t WriteEncoded(const uint8_t* data, int32_t size, int32_t width, int32_t height,
                      int32_t type, const char* path, const char* format)
{
    uint32_t code = KNTR4_ERR_NONE;
    const QByteArray bytes = EncodeI420(data, size, width, height, type, format, code);
    // The file is opened only after the picture has been encoded, so a refused picture leaves an
    // existing file as it was.
    return code != KNTR4_ERR_NONE ? code : WriteFile(bytes, path);
}

// Names no port, so failures of the file converters land in the orphan error.
int ConvertToFile(const uint8_t* data, int32_t size, int32_t width, int32_t height, int32_t type,
                  const char* path, const char* format)
{
    return Detached([&] { return WriteEncoded(data, size, width, height, type, path, format); });
}

}  // namespace

extern "C" {

int Kntr4_GetPort(int32_t* pnPort)
{
    return Detached([&] {
        if (pnPort == nullptr) {
            return static_cast<uint32_t>(KNTR4_ERR_PARAM);
        }
        *pnPort = PortTable::Instance().Take();
        // The caller's variable receives the result of Take even on failure, when it is negative,
        // so it must not be used as a port number unless the call returned 1.
        return *pnPort < 0 ? static_cast<uint32_t>(KNTR4_ERR_NO_FREE_PORT)
                           : static_cast<uint32_t>(KNTR4_ERR_NONE);
    });
}

int Kntr4_FreePort(int32_t nPort)
{
    // OnPort does not fit here: it stores a code in the port after the operation, and once the
    // number has been given back the port is no longer the caller's to write to.
    Port* port = PortTable::Instance().Find(nPort);
    if (port == nullptr) {
        PortTable::Instance().SetOrphanError(KNTR4_ERR_PORT);
        return 0;
    }
    // A refusal is recorded in the port itself as a call that does not fit its state. After
    // success no error is written anywhere.
    if (!PortTable::Instance().Give(nPort)) {
        port->SetLastError(KNTR4_ERR_ORDER);
        return 0;
    }
    return 1;
}

// The error of Kntr4_GetPort or of a converter is read by passing a number that is not held. With
// a held number, the caller gets that port's own last error instead. Reading stores nothing here,
// so it can be repeated.
uint32_t Kntr4_GetLastError(int32_t nPort)
{
    Port* port = PortTable::Instance().Find(nPort);
    return port != nullptr ? port->LastError() : PortTable::Instance().OrphanError();
}

uint32_t Kntr4_GetSdkVersion(void)
{
    return kSdkVersion;
}

int Kntr4_SetStreamOpenMode(int32_t nPort, uint32_t nMode)
{
    return OnPort(nPort, [&](Port& port) { return port.SetStreamOpenMode(nMode); });
}

// The name goes down as given, null included, and the code from Port becomes the answer. Most of
// the open and play calls below work the same way.
int Kntr4_OpenFile(int32_t nPort, const char* szFileName)
{
    return OnPort(nPort, [&](Port& port) { return port.OpenFile(szFileName); });
}

int Kntr4_CloseFile(int32_t nPort)
{
    return OnPort(nPort, [](Port& port) { return port.CloseFile(); });
}

int Kntr4_OpenStream(int32_t nPort, const uint8_t* pHeader, uint32_t nHeaderSize,
                     uint32_t nBufPoolSize)
{
    return OnPort(nPort,
                  [&](Port& port) { return port.OpenStream(pHeader, nHeaderSize, nBufPoolSize); });
}

int Kntr4_OpenStreamAdvanced(int32_t nPort, int32_t nKind, const KNTR4_SESSION_INFO* pSession,
                             uint32_t nBufPoolSize)
{
    return OnPort(nPort, [&](Port& port) {
        // The kind is given twice, as an argument and in the record, and the two must agree. The
        // length has to be positive before it is cast to size_t, where a negative value would
        // become enormous.
        if (nKind != KNTR4_SESSION_SDP || pSession == nullptr || pSession->nKind != nKind ||
            pSession->pData == nullptr || pSession->nLen <= 0) {
            return static_cast<uint32_t>(KNTR4_ERR_PARAM);
        }
        return port.OpenStreamFromSdp(pSession->pData, static_cast<size_t>(pSession->nLen),
                                      nBufPoolSize);
    });
}

int Kntr4_InputData(int32_t nPort, const uint8_t* pBuf, uint32_t nSize)
{
    // No check for null or zero belongs here, because a block of 0 bytes is the end mark of the
    // stream and has to reach the port.
    return OnPort(nPort, [&](Port& port) { return port.InputData(pBuf, nSize); });
}

int Kntr4_CloseStream(int32_t nPort)
{
    return OnPort(nPort, [](Port& port) { return port.CloseStream(); });
}

int Kntr4_SetDisplayBuf(int32_t nPort, uint32_t nFrames)
{
    // Pictures are shown as they are decoded; the count is checked and accepted.
    return OnPort(nPort, [&](Port&) {
        // A count of 0 is an error; any other value has no effect on the port.
        return nFrames == 0 ? static_cast<uint32_t>(KNTR4_ERR_PARAM)
                            : static_cast<uint32_t>(KNTR4_ERR_NONE);
    });
}

int Kntr4_SkipErrorData(int32_t nPort, int32_t /*bSkip*/)
{
    // Damaged data is always skipped by the demuxer and decoder; the switch is accepted.
    return OnPort(nPort, [](Port&) { return KNTR4_ERR_NONE; });
}

int Kntr4_SetSecretKey(int32_t nPort, int32_t /*nKeyType*/, const char* pKey, uint32_t nKeyBits)
{
    return OnPort(nPort, [&](Port& port) {
        // The key is the buffer's bytes up to the first NUL, within the bits given.
        const uint32_t bytes = nKeyBits / 8;
        // Only whole bytes are taken: 128 bits make 16 bytes, while 130 bits are refused. A length
        // of 0 passes the remainder test, so it needs the separate test for 0 bytes. The upper
        // limit is checked before any byte of the key is read.
        if (pKey == nullptr || bytes == 0 || nKeyBits % 8 != 0 ||
            bytes > media::MAX_USER_KEY_BYTES) {
            return static_cast<uint32_t>(KNTR4_ERR_PARAM);
        }
        // The key becomes part of the port's settings; the key type is ignored.
        port.Settings().SetKey(
            media::RecordingKey::UserKeyBytes(reinterpret_cast<const uint8_t*>(pKey), bytes));
        return static_cast<uint32_t>(KNTR4_ERR_NONE);
    });
}

int Kntr4_Play(int32_t nPort, void* hWnd)
{
    // The void pointer is cast back without a check, so callers must convert to
    // media::VideoSurface* before passing it. A pointer to a derived class handed over directly
    // may have a different address from its VideoSurface part.
    return OnPort(nPort,
                  [&](Port& port) { return port.Play(static_cast<media::VideoSurface*>(hWnd)); });
}

int Kntr4_ReversePlay(int32_t nPort)
{
    return OnPort(nPort, [](Port& port) { return port.ReversePlay(); });
}

int Kntr4_Pause(int32_t nPort, uint32_t nPause)
{
    // Any non-zero value pauses and 0 resumes.
    return OnPort(nPort, [&](Port& port) { return port.Pause(nPause != 0); });
}

int Kntr4_Stop(int32_t nPort)
{
    return OnPort(nPort, [](Port& port) { return port.Stop(); });
}

int Kntr4_Fast(int32_t nPort)
{
    // Fast and Slow are one Port call with opposite signs, so the speed steps and their limits
    // belong in Port::ChangeSpeed and not here.
    return OnPort(nPort, [](Port& port) { return port.ChangeSpeed(1); });
}

int Kntr4_Slow(int32_t nPort)
{
    return OnPort(nPort, [](Port& port) { return port.ChangeSpeed(-1); });
}

int Kntr4_OneByOne(int32_t nPort)
{
    return OnPort(nPort, [](Port& port) { return port.StepForward(); });
}

int Kntr4_OneByOneBack(int32_t nPort)
{
    return OnPort(nPort, [](Port& port) { return port.StepBack(); });
}

int Kntr4_RefreshPlay(int32_t nPort)
{
    // The same as Kntr4_RefreshPlayEx with region 0.
    return OnPort(nPort, [](Port& port) { return port.Refresh(0); });
}

int Kntr4_RefreshPlayEx(int32_t nPort, int32_t nRegion)
{
    return OnPort(nPort, [&](Port& port) {
        return nRegion == 0 || nRegion == 1 ? port.Refresh(nRegion)
                                            : static_cast<uint32_t>(KNTR4_ERR_PARAM);
    });
}

int Kntr4_SetDecodeEngineEx(int32_t nPort, uint32_t nEngine)
{
    return OnPort(nPort, [&](Port& port) { return port.SetDecodeEngine(nEngine); });
}

int Kntr4_GetDecodeEngine(int32_t nPort)
{
    // Bypasses OnPort and leaves the errors untouched. A result of 0 means either software
    // decoding or a number that is not held, and Kntr4_GetLastError does not reflect this call.
    Port* port = PortTable::Instance().Find(nPort);
    return port != nullptr && port->IsHardwareDecoding() ? 1 : 0;
}

// Any number above 0 skips every B picture: the decoder cannot tell which of them to keep.
int Kntr4_ThrowBFrameNum(int32_t nPort, uint32_t nNum)
{
    return ChangeDisplay(nPort, [&](DisplaySettings& settings) {
        settings.throwBFrames = nNum;
        return static_cast<uint32_t>(KNTR4_ERR_NONE);
    });
}

// 0 off, 1 interpolation on the CPU; 2 (on the graphics processor) is not available here.
int Kntr4_MotionFlow(int32_t nPort, uint32_t nMode)
{
    return ChangeDisplay(nPort, [&](DisplaySettings& settings) {
        // Tested before the range check so that a caller can tell a known mode that is unavailable
        // from a number that means nothing. Either way the stored mode stays as it was.
        if (nMode == 2) {
            return static_cast<uint32_t>(KNTR4_ERR_NOT_SUPPORTED);
        }
        if (nMode > 2) {
            return static_cast<uint32_t>(KNTR4_ERR_PARAM);
        }
        settings.motionFlow = nMode;
        return static_cast<uint32_t>(KNTR4_ERR_NONE);
    });
}

// Group -1 leaves the port's group.
int Kntr4_SetSycGroup(int32_t nPort, int32_t nGroup)
{
    return ChangeDisplay(nPort, [&](DisplaySettings& settings) {
        // Accepts -1 and 0 to 63, so there are as many groups as ports and each port could have
        // one to itself.
        if (nGroup < -1 || nGroup >= KNTR4_MAX_PORTS) {
            return static_cast<uint32_t>(KNTR4_ERR_PARAM);
        }
        settings.syncGroup = nGroup;
        return static_cast<uint32_t>(KNTR4_ERR_NONE);
    });
}

uint32_t Kntr4_GetFileTime(int32_t nPort)
{
    return QueryPort<uint32_t>(nPort, [](Port& port, uint32_t& seconds) {
        int64_t ms = 0;
        const uint32_t code = port.FileTimeMs(ms);
        // Rounds to the nearest second: 12499 ms gives 12 and 12500 ms gives 13. On failure
        // QueryPort discards the result, so no test of the code is needed here.
        seconds = static_cast<uint32_t>((ms + 500) / 1000);
        return code;
    });
}

uint32_t Kntr4_GetFileTotalFrames(int32_t nPort)
{
    return QueryPort<uint32_t>(
        nPort, [](Port& port, uint32_t& frames) { return port.TotalFrames(frames); });
}

uint32_t Kntr4_GetPlayedTime(int32_t nPort)
{
    return QueryPort<uint32_t>(nPort, [](Port& port, uint32_t& seconds) {
        int64_t ms = 0;
        const uint32_t code = port.PlayedMs(ms);
        // Cuts off the fraction, unlike Kntr4_GetFileTime. For a medium of 12700 ms the length
        // reads 13 while the played time ends at 12, so comparing the two for equality is no test
        // for the end.
        seconds = static_cast<uint32_t>(ms / 1000);
        return code;
    });
}

uint32_t Kntr4_GetPlayedTimeEx(int32_t nPort)
{
    return QueryPort<uint32_t>(nPort, [](Port& port, uint32_t& value) {
        int64_t ms = 0;
        const uint32_t code = port.PlayedMs(ms);
        // Milliseconds in 32 bits wrap to 0 after 4294967295, which is about 49.7 days of playing.
        value = static_cast<uint32_t>(ms);
        return code;
    });
}

uint32_t Kntr4_GetCurrentFrameNum(int32_t nPort)
{
    return QueryPort<uint32_t>(
        nPort, [](Port& port, uint32_t& number) { return port.CurrentFrame(number); });
}

int Kntr4_SetCurrentFrameNum(int32_t nPort, uint32_t nFrameNum)
{
    return OnPort(nPort, [&](Port& port) { return port.SeekFrame(nFrameNum); });
}

// Takes milliseconds, the unit Kntr4_GetPlayedTimeEx returns, so a position read there can be
// passed back here. The seconds from Kntr4_GetPlayedTime have to be multiplied by 1000 first.
int Kntr4_SetPlayedTimeEx(int32_t nPort, uint32_t nTime)
{
    return OnPort(nPort, [&](Port& port) { return port.SeekMs(nTime); });
}

int Kntr4_GetSystemTime(int32_t nPort, KNTR4_SYSTEM_TIME* pstSystemTime)
{
    return OnPort(nPort, [&](Port& port) {
        // Port takes a reference, so null has to be caught before the pointer is dereferenced. The
        // other calls with output records test for the same reason.
        return pstSystemTime == nullptr ? static_cast<uint32_t>(KNTR4_ERR_PARAM)
                                        : port.RecorderTime(*pstSystemTime);
    });
}

int Kntr4_GetPictureSize(int32_t nPort, int32_t* pWidth, int32_t* pHeight)
{
    return OnPort(nPort, [&](Port& port) {
        // Both outputs are required; a caller interested in the width alone still has to pass a
        // place for the height.
        return pWidth == nullptr || pHeight == nullptr ? static_cast<uint32_t>(KNTR4_ERR_PARAM)
                                                       : port.PictureSize(*pWidth, *pHeight);
    });
}

int Kntr4_GetKeyFramePos(int32_t nPort, uint32_t nValue, uint32_t nType,
                         KNTR4_KEYFRAME_POS* pFramePos)
{
    return OnPort(nPort, [&](Port& port) {
        // The boolean is the only difference from Kntr4_GetNextKeyFramePos, which passes true. How
        // nValue is read depends on nType, and that is left to Port to check.
        return pFramePos == nullptr ? static_cast<uint32_t>(KNTR4_ERR_PARAM)
                                    : port.KeyFramePos(nValue, nType, false, *pFramePos);
    });
}

int Kntr4_GetNextKeyFramePos(int32_t nPort, uint32_t nValue, uint32_t nType,
                             KNTR4_KEYFRAME_POS* pFramePos)
{
    return OnPort(nPort, [&](Port& port) {
        return pFramePos == nullptr ? static_cast<uint32_t>(KNTR4_ERR_PARAM)
                                    : port.KeyFramePos(nValue, nType, true, *pFramePos);
    });
}

int Kntr4_SetDisplayRegion(int32_t nPort, uint32_t nRegion, const KNTR4_RECT* pSrcRect,
                           void* hDestWnd, int32_t bEnable)
{
    return ChangeDisplay(nPort, [&](DisplaySettings& settings) {
        // The rectangle and the window go on as given, null included; the rules for them, and for
        // the region number, are in DisplayControl.
        return DisplayControl::SetRegion(settings, nRegion, pSrcRect, hDestWnd, bEnable != 0);
    });
}

int Kntr4_SetRotateAngle(int32_t nPort, uint32_t nRegion, int32_t nAngle)
{
    return ChangeDisplay(nPort, [&](DisplaySettings& settings) {
        return DisplayControl::SetRotation(settings, nRegion, nAngle);
    });
}

int Kntr4_SetColor(int32_t nPort, uint32_t nRegion, int32_t nBrightness, int32_t nContrast,
                   int32_t nSaturation, int32_t nHue)
{
    return ChangeDisplay(nPort, [&](DisplaySettings& settings) {
        // The braces are filled by position, so the order of these four values has to match the
        // fields of the receiving type.
        return DisplayControl::SetColour(settings, nRegion,
                                         {nBrightness, nContrast, nSaturation, nHue});
    });
}

int Kntr4_GetColor(int32_t nPort, uint32_t nRegion, int32_t* pBrightness, int32_t* pContrast,
                   int32_t* pSaturation, int32_t* pHue)
{
    return OnPort(nPort, [&](Port& port) {
        // The region indexes an array further down, so it is checked first. It is unsigned, so a
        // caller's -1 arrives as 4294967295 and is refused by the same comparison.
        if (nRegion > 1 || pBrightness == nullptr || pContrast == nullptr ||
            pSaturation == nullptr || pHue == nullptr) {
            return static_cast<uint32_t>(KNTR4_ERR_PARAM);
        }
        // A copy is taken so that the four outputs come from a single read of the settings, even
        // if another thread changes the colour meanwhile.
        const kinetra::ColourSetting colour = port.Settings().Display().regions[nRegion].colour;
        *pBrightness = colour.brightness;
        *pContrast = colour.contrast;
        *pSaturation = colour.saturation;
        *pHue = colour.hue;
        return static_cast<uint32_t>(KNTR4_ERR_NONE);
    });
}

int Kntr4_VIE_SetModuConfig(int32_t nPort, int32_t nModuFlag, int32_t bEnable)
{
    return ChangeDisplay(nPort, [&](DisplaySettings& settings) {
        return DisplayControl::SetEnhancementModules(settings, nModuFlag, bEnable != 0);
    });
}

int Kntr4_VIE_SetRegion(int32_t nPort, int32_t nRegion, const KNTR4_RECT* pRect)
{
    return ChangeDisplay(nPort, [&](DisplaySettings& settings) {
        return DisplayControl::SetEnhancementRegion(settings, nRegion, pRect);
    });
}

int Kntr4_VIE_SetParaConfig(int32_t nPort, const VieParam* pParam)
{
    return ChangeDisplay(nPort, [&](DisplaySettings& settings) {
        return DisplayControl::SetEnhancementParams(settings, pParam);
    });
}

// Our recordings carry no private overlay data: the switches are kept, nothing is drawn.
int Kntr4_RenderPrivateData(int32_t nPort, int32_t nIntelType, int32_t bTrue)
{
    return ChangeDisplay(nPort, [&](DisplaySettings& settings) {
        // Subtype 0 is filled in, so this equals Kntr4_RenderPrivateDataEx with an nSubType of 0.
        return DisplayControl::SetPrivateData(settings, nIntelType, 0, bTrue != 0);
    });
}

int Kntr4_RenderPrivateDataEx(int32_t nPort, int32_t nIntelType, int32_t nSubType, int32_t bTrue)
{
    return ChangeDisplay(nPort, [&](DisplaySettings& settings) {
        return DisplayControl::SetPrivateData(settings, nIntelType, nSubType, bTrue != 0);
    });
}

int Kntr4_SR_SetConfig(int32_t nPort, int32_t nKind, const void* pConfig)
{
    return ChangeDisplay(nPort, [&](DisplaySettings& settings) {
        // pConfig has no type of its own; nKind says how it is to be read, so the two must be
        // passed on together and must match.
        return DisplayControl::SetFisheyeConfig(settings, nKind, pConfig);
    });
}

int Kntr4_SR_Rotate(int32_t nPort, const KNTR4_SR_ROTATE* pRotate)
{
    return ChangeDisplay(nPort, [&](DisplaySettings& settings) {
        return DisplayControl::RotateFisheye(settings, pRotate);
    });
}

// The main region's view as shown (the dewarped view in the PTZ mode): type 0 BMP, else JPEG.
int Kntr4_SR_Capture(int32_t nPort, int32_t nPicType, const char* szFileName)
{
    return OnPort(nPort, [&](Port& port) {
        // Uses ShownView where Kntr4_GetBMP and Kntr4_GetJPEG use ShownPicture, so the same moment
        // can give a different image here.
        const kinetra::PicturePtr view = port.ShownView();
        if (!view) {
            return static_cast<uint32_t>(KNTR4_ERR_NO_PICTURE);
        }
        uint32_t code = KNTR4_ERR_NONE;
        const QByteArray bytes = EncodePlanes(view->planes, view->width, view->height,
                                              nPicType == 0 ? "BMP" : "JPEG", code);
        // The file name is looked at only after the view has been encoded, so with no picture
        // shown the caller gets KNTR4_ERR_NO_PICTURE even if the name is bad as well.
        return code != KNTR4_ERR_NONE ? code : WriteFile(bytes, szFileName);
    });
}

// Several ports may sound at once; each is mixed with its own volume.
int Kntr4_PlaySoundShare(int32_t nPort)
{
    return OnPort(nPort, [](Port& port) {
        // The sound switch lives in the one mixer of the process, which knows ports by their
        // number, and not in the Port object.
        kinetra::SoundMixer::Instance().Enable(port.Number(), true);
        return KNTR4_ERR_NONE;
    });
}

int Kntr4_StopSoundShare(int32_t nPort)
{
    return OnPort(nPort, [](Port& port) {
        kinetra::SoundMixer::Instance().Enable(port.Number(), false);
        return KNTR4_ERR_NONE;
    });
}

int Kntr4_SetVolume(int32_t nPort, uint16_t wVolume)
{
    return OnPort(nPort, [&](Port& port) {
        // The volume goes to the mixer unchecked; the 16-bit parameter is the only limit set here.
        kinetra::SoundMixer::Instance().SetVolume(port.Number(), wVolume);
        return KNTR4_ERR_NONE;
    });
}

int Kntr4_AdjustWaveAudio(int32_t nPort, int32_t nPercent)
{
    return OnPort(nPort, [&](Port& port) {
        // Both ends are allowed. A value outside is refused before the mixer is called, so the
        // earlier amplification stays in force.
        if (nPercent < 0 || nPercent > 100) {
            return static_cast<uint32_t>(KNTR4_ERR_PARAM);
        }
        kinetra::SoundMixer::Instance().SetAmplification(port.Number(), nPercent);
        return static_cast<uint32_t>(KNTR4_ERR_NONE);
    });
}

int Kntr4_GetBMP(int32_t nPort, uint8_t* pBitmap, uint32_t nBufSize, uint32_t* pBmpSize)
{
    return ShownPictureAs(nPort, "BMP", pBitmap, nBufSize, pBmpSize);
}

int Kntr4_GetJPEG(int32_t nPort, uint8_t* pJpeg, uint32_t nBufSize, uint32_t* pJpegSize)
{
    return ShownPictureAs(nPort, "JPEG", pJpeg, nBufSize, pJpegSize);
}

int Kntr4_ConvertToBmp(const uint8_t* pBuf, int32_t nSize, int32_t nWidth, int32_t nHeight,
                       int32_t nType, uint8_t* pBmpBuf, int32_t nBmpBufSize, int32_t* pBmpSize)
{
    return Detached([&] {
        uint32_t code = KNTR4_ERR_NONE;
        // A buffer size of 0 is allowed and serves to ask for the size, but the buffer pointer
        // must not be null even then.
        if (pBmpBuf == nullptr || pBmpSize == nullptr || nBmpBufSize < 0) {
            return static_cast<uint32_t>(KNTR4_ERR_PARAM);
        }
        const QByteArray bytes = EncodeI420(pBuf, nSize, nWidth, nHeight, nType, "BMP", code);
        // Returning here leaves *pBmpSize unwritten, so the size means something only on success
        // or with KNTR4_ERR_BUFFER_SMALL.
        if (code != KNTR4_ERR_NONE) {
            return code;
        }
        *pBmpSize = static_cast<int32_t>(bytes.size());
        // Both sides are signed, which is why a negative buffer size was ruled out above. The
        // needed size is already stored, and the caller's buffer stays untouched.
        if (bytes.size() > nBmpBufSize) {
            return static_cast<uint32_t>(KNTR4_ERR_BUFFER_SMALL);
        }
        std::memcpy(pBmpBuf, bytes.constData(), static_cast<size_t>(bytes.size()));
        return static_cast<uint32_t>(KNTR4_ERR_NONE);
    });
}

int Kntr4_ConvertToBmpFile(const uint8_t* pBuf, int32_t nSize, int32_t nWidth, int32_t nHeight,
                           int32_t nType, const char* szFileName)
{
    return ConvertToFile(pBuf, nSize, nWidth, nHeight, nType, szFileName, "BMP");
}

int Kntr4_ConvertToJpegFile(const uint8_t* pBuf, int32_t nSize, int32_t nWidth, int32_t nHeight,
                            int32_t nType, const char* szFileName)
{
    return ConvertToFile(pBuf, nSize, nWidth, nHeight, nType, szFileName, "JPEG");
}

int Kntr4_SetDisplayCallBackEx(int32_t nPort, KNTR4_DISPLAY_CB fn, void* pUser)
{
    return Register(nPort, &CallbackSet::display, fn, pUser);
}

int Kntr4_RegisterDrawFunEx(int32_t nPort, int32_t nRegion, KNTR4_DRAW_CB fn, void* pUser)
{
    return OnPort(nPort, [&](Port& port) {
        // The region picks the slot that SetAt writes, so it must be checked first. Each region
        // has its own function, and replacing one leaves the other in place.
        if (nRegion != 0 && nRegion != 1) {
            return static_cast<uint32_t>(KNTR4_ERR_PARAM);
        }
        port.Callbacks().SetAt(&CallbackSet::draw, nRegion, fn, pUser);
        return static_cast<uint32_t>(KNTR4_ERR_NONE);
    });
}

int Kntr4_SetDecCallBackExMend(int32_t nPort, KNTR4_DEC_CB fn, char* /*pDest*/,
                               int32_t /*nDestSize*/, void* pUser)
{
    // The frame comes with each call, so no destination buffer is filled.
    return Register(nPort, &CallbackSet::decode, fn, pUser);
}

int Kntr4_SetFileEndCallback(int32_t nPort, KNTR4_PORT_CB fn, void* pUser)
{
    return Register(nPort, &CallbackSet::fileEnd, fn, pUser);
}

int Kntr4_SetFileRefCallBack(int32_t nPort, KNTR4_PORT_CB fn, void* pUser)
{
    return Register(nPort, &CallbackSet::fileRef, fn, pUser);
}

int Kntr4_SetCheckWatermarkCallBack(int32_t nPort, KNTR4_WATERMARK_CB fn, void* pUser)
{
    return Register(nPort, &CallbackSet::watermark, fn, pUser);
}

int Kntr4_SetEncTypeChangeCallBack(int32_t nPort, KNTR4_ENCTYPE_CHANGE_CB fn, void* pUser)
{
    return Register(nPort, &CallbackSet::encTypeChange, fn, pUser);
}

int Kntr4_SetEncryptTypeCallBack(int32_t nPort, uint32_t /*nType*/, KNTR4_ENCRYPT_CB fn,
                                 void* pUser)
{
    // This form and the plain-value form below have separate slots, so both can be registered at
    // once and clearing one does not clear the other. The nType argument is ignored in both.
    return Register(nPort, &CallbackSet::encrypt, fn, pUser);
}

int Kntr4_SetEncryptTypeValueCallBack(int32_t nPort, uint32_t /*nType*/, KNTR4_ENCRYPT_TYPE_CB fn,
                                      void* pUser)
{
    return Register(nPort, &CallbackSet::encryptValue, fn, pUser);
}

int Kntr4_SetRunTimeInfoCallBackEx(int32_t nPort, int32_t nModule, KNTR4_RUNTIME_CB fn, void* pUser)
{
    return OnPort(nPort, [&](Port& port) {
        if (nModule != KNTR4_RUNTIME_PLAY && nModule != KNTR4_RUNTIME_ENGINE) {
            return static_cast<uint32_t>(KNTR4_ERR_PARAM);
        }
        // The module number is turned into a slot index: KNTR4_RUNTIME_PLAY (1) gives 0 and
        // KNTR4_RUNTIME_ENGINE (2) gives 1. A caller that wants both kinds of report has to
        // register twice.
        port.Callbacks().SetAt(&CallbackSet::runTime, nModule == KNTR4_RUNTIME_ENGINE ? 1 : 0, fn,
                               pUser);
        return static_cast<uint32_t>(KNTR4_ERR_NONE);
    });
}

}  // extern "C"
