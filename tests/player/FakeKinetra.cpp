/*
 * Implements the Kntr4_ functions as a recorder: most calls pass their arguments to Record, which
 * logs them and returns the result a test set for that name, or 1. Registered callbacks and some
 * buffers are kept in the one shared FakeKinetra, where a test reads or fires them. The snapshot
 * and conversion calls produce real encoded images, so code that decodes them keeps working. A
 * separate gate can hold a step back in progress. Because the object is shared by the whole
 * process, a test should call Reset before relying on counts or results.
 */
#include "FakeKinetra.h"

#include <algorithm>
#include <cstring>

#include <QBuffer>
#include <QImage>

// The C functions carry no object pointer, so they all reach the same instance through this
// function-local static, built on first use.
FakeKinetra& FakeKinetra::Get()
{
    static FakeKinetra layer;
    return layer;
}

// Restores the log, chosen results, answers and callbacks to their starting values. The step gate
// and the port counter are left as they are, so a test that shuts the gate has to open it again
// itself.
void FakeKinetra::Reset()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_calls.clear();
    m_results.clear();
    totalFrames = 100;
    currentFrame = 0;
    decodeEngine = 0;
    lastHeader.clear();
    lastKey.clear();
    display = nullptr;
    displayUser = nullptr;
    decode = nullptr;
    decodeUser = nullptr;
    fileEnd = nullptr;
    fileEndUser = nullptr;
    fileRef = nullptr;
    fileRefUser = nullptr;
    draw = nullptr;
    drawUser = nullptr;
    runtime = nullptr;
    runtimeUser = nullptr;
    watermark = nullptr;
    watermarkUser = nullptr;
    pictureWidth = 640;
    pictureHeight = 480;
    std::fill(std::begin(lastStep), std::end(lastStep), 0.0f);
    lastViewConfig.clear();
    regionSurface[0] = regionSurface[1] = nullptr;
}

void FakeKinetra::ShutStepGate()
{
    std::lock_guard<std::mutex> lock(m_gateMutex);
    m_gateShut = true;
}

void FakeKinetra::OpenStepGate()
{
    {
        std::lock_guard<std::mutex> lock(m_gateMutex);
        m_gateShut = false;
    }
    // Notifying after the lock is released lets the woken steps take the mutex straight away.
    m_gateOpened.notify_all();
}

int FakeKinetra::StepsAtGate()
{
    std::lock_guard<std::mutex> lock(m_gateMutex);
    return m_atGate;
}

// The count goes up before the wait, so StepsAtGate sees a step that is held. With the gate open
// the wait returns at once without giving up the lock, and the count never shows. The predicate
// also covers spurious wake-ups.
void FakeKinetra::PassStepGate()
{
    std::unique_lock<std::mutex> lock(m_gateMutex);
    ++m_atGate;
    m_gateOpened.wait(lock, [this] { return !m_gateShut; });
    --m_atGate;
}

void FakeKinetra::SetResult(const std::string& name, int result)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_results[name] = result;
}

// Logs the call even when the chosen result is a failure. A result set for a name holds for every
// later call until it is replaced or Reset clears it; ClearCalls does not touch it.
int FakeKinetra::Record(const std::string& name, std::vector<long long> args)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_calls.push_back({name, std::move(args)});
    const auto it = m_results.find(name);
    return it == m_results.end() ? 1 : it->second;
}

// Returns a copy taken under the lock, so a test can walk through it while other threads go on
// recording. Names, Count and LastArgs all work on such a copy.
std::vector<FakeCall> FakeKinetra::Calls() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_calls;
}

std::vector<std::string> FakeKinetra::Names() const
{
    std::vector<std::string> names;
    for (const FakeCall& call : Calls())
        names.push_back(call.name);
    return names;
}

int FakeKinetra::Count(const std::string& name) const
{
    const std::vector<std::string> names = Names();
    return static_cast<int>(std::count(names.begin(), names.end(), name));
}

// An empty answer can also mean a call logged without arguments, as Kntr4_GetPort is; Count tells
// the two apart.
std::vector<long long> FakeKinetra::LastArgs(const std::string& name) const
{
    const std::vector<FakeCall> calls = Calls();
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->name == name)
            return it->args;
    return {};
}

// Numbers run from 0 and wrap at KNTR4_MAX_PORTS, without checking whether an earlier port was
// freed.
int FakeKinetra::TakePortNumber()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_nextPort++ % KNTR4_MAX_PORTS;
}

void FakeKinetra::ClearCalls()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_calls.clear();
}

namespace {

FakeKinetra& L()
{
    return FakeKinetra::Get();
}

// Addresses differ from run to run, so the log only keeps whether a pointer was given: 1 or 0.
long long P(const void* pointer)
{
    return pointer != nullptr ? 1 : 0;
}

// Encodes a plain picture of the current pictureWidth and pictureHeight into the caller's buffer.
// A chosen failure or a buffer smaller than the encoded image returns 0 and leaves both out and
// written untouched, but the call is logged either way.
int EncodeShown(const char* name, const char* format, int32_t n, uint8_t* out, uint32_t size,
                uint32_t* written)
{
    const int result = L().Record(name, {n, size});
    if (result == 0)
        return 0;
    QImage image(L().pictureWidth, L().pictureHeight, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer device(&bytes);
    device.open(QIODevice::WriteOnly);
    image.save(&device, format);
    if (static_cast<uint32_t>(bytes.size()) > size)
        return 0;
    std::memcpy(out, bytes.constData(), static_cast<size_t>(bytes.size()));
    *written = static_cast<uint32_t>(bytes.size());
    return 1;
}
// Saves only the luma plane, as a grey image with w bytes per row: of a 4 x 2 frame's 12 bytes,
// the first 8 are used. The size is logged but not checked, and the returned value is the chosen
// result, whether or not the file could be saved.
int WriteI420(const char* name, const char* format, const uint8_t* buf, int32_t size, int32_t w,
              int32_t h, int32_t type, const char* path)
{
    const int result = L().Record(name, {size, w, h, type});
    if (result != 0)
        QImage(buf, w, h, w, QImage::Format_Grayscale8).save(QString::fromUtf8(path), format);
    return result;
}
}  // namespace

extern "C" {

int Kntr4_GetPort(int32_t* pnPort)
{
    const int result = L().Record("Kntr4_GetPort", {});
    // A port number is taken only on success, so a refused call neither uses one up nor changes
    // *pnPort.
    if (result != 0 && pnPort != nullptr)
        *pnPort = L().TakePortNumber();
    return result;
}
int Kntr4_FreePort(int32_t n)
{
    return L().Record("Kntr4_FreePort", {n});
}
uint32_t Kntr4_GetLastError(int32_t)
{
    return 7;
}
int Kntr4_SetStreamOpenMode(int32_t n, uint32_t m)
{
    return L().Record("Kntr4_SetStreamOpenMode", {n, m});
}
int Kntr4_OpenFile(int32_t n, const char* f)
{
    return L().Record("Kntr4_OpenFile", {n, P(f)});
}
int Kntr4_CloseFile(int32_t n)
{
    return L().Record("Kntr4_CloseFile", {n});
}
int Kntr4_OpenStream(int32_t n, const uint8_t* h, uint32_t size, uint32_t pool)
{
    // The header is copied, so it can be checked after the caller's buffer is gone. This happens
    // before the result is looked up, so a refused open leaves its header here too.
    L().lastHeader.assign(h, h + size);
    return L().Record("Kntr4_OpenStream", {n, size, pool});
}
int Kntr4_OpenStreamAdvanced(int32_t n, int32_t kind, const KNTR4_SESSION_INFO* s, uint32_t pool)
{
    // A missing session record is logged as length -1, which keeps it distinct from one whose nLen
    // is 0.
    return L().Record("Kntr4_OpenStreamAdvanced", {n, kind, s != nullptr ? s->nLen : -1, pool});
}
int Kntr4_InputData(int32_t n, const uint8_t*, uint32_t size)
{
    return L().Record("Kntr4_InputData", {n, size});
}
int Kntr4_CloseStream(int32_t n)
{
    return L().Record("Kntr4_CloseStream", {n});
}
int Kntr4_SetDisplayBuf(int32_t n, uint32_t f)
{
    return L().Record("Kntr4_SetDisplayBuf", {n, f});
}
int Kntr4_SkipErrorData(int32_t n, int32_t s)
{
    return L().Record("Kntr4_SkipErrorData", {n, s});
}
int Kntr4_SetSecretKey(int32_t n, int32_t type, const char* key, uint32_t bits)
{
    // The length arrives in bits: 128 bits copy 16 bytes. The key itself stays out of the call log
    // and is found in lastKey.
    L().lastKey.assign(key, key + bits / 8);
    return L().Record("Kntr4_SetSecretKey", {n, type, bits});
}
int Kntr4_Play(int32_t n, void* w)
{
    return L().Record("Kntr4_Play", {n, P(w)});
}
int Kntr4_ReversePlay(int32_t n)
{
    return L().Record("Kntr4_ReversePlay", {n});
}
int Kntr4_Pause(int32_t n, uint32_t p)
{
    return L().Record("Kntr4_Pause", {n, p});
}
int Kntr4_Stop(int32_t n)
{
    return L().Record("Kntr4_Stop", {n});
}
int Kntr4_Fast(int32_t n)
{
    return L().Record("Kntr4_Fast", {n});
}
int Kntr4_Slow(int32_t n)
{
    return L().Record("Kntr4_Slow", {n});
}
int Kntr4_OneByOne(int32_t n)
{
    return L().Record("Kntr4_OneByOne", {n});
}
int Kntr4_OneByOneBack(int32_t n)
{
    const int result = L().Record("Kntr4_OneByOneBack", {n});
    // The call is logged first and the log's mutex is free again before the wait, so a test can
    // see the held step and other threads can still record.
    L().PassStepGate();
    return result;
}
int Kntr4_RefreshPlayEx(int32_t n, int32_t r)
{
    return L().Record("Kntr4_RefreshPlayEx", {n, r});
}
int Kntr4_SetDecodeEngineEx(int32_t n, uint32_t e)
{
    return L().Record("Kntr4_SetDecodeEngineEx", {n, e});
}
int Kntr4_ThrowBFrameNum(int32_t n, uint32_t b)
{
    return L().Record("Kntr4_ThrowBFrameNum", {n, b});
}
int Kntr4_MotionFlow(int32_t n, uint32_t m)
{
    return L().Record("Kntr4_MotionFlow", {n, m});
}
int Kntr4_SetSycGroup(int32_t n, int32_t g)
{
    return L().Record("Kntr4_SetSycGroup", {n, g});
}
// This and the other time and frame queries down to Kntr4_GetCurrentFrameNum are not logged, so
// polling them does not add to the calls a test counts.
uint32_t Kntr4_GetFileTime(int32_t)
{
    return 4;
}
uint32_t Kntr4_GetFileTotalFrames(int32_t)
{
    return L().totalFrames;
}
uint32_t Kntr4_GetPlayedTime(int32_t)
{
    return 1;
}
uint32_t Kntr4_GetPlayedTimeEx(int32_t)
{
    return 1000;
}
uint32_t Kntr4_GetCurrentFrameNum(int32_t)
{
    return L().currentFrame;
}
int Kntr4_SetCurrentFrameNum(int32_t n, uint32_t f)
{
    // Seeking is only logged: currentFrame stays put, and a test that wants the position to move
    // sets that field itself.
    return L().Record("Kntr4_SetCurrentFrameNum", {n, f});
}
int Kntr4_SetPlayedTimeEx(int32_t n, uint32_t t)
{
    return L().Record("Kntr4_SetPlayedTimeEx", {n, t});
}
int Kntr4_GetSystemTime(int32_t n, KNTR4_SYSTEM_TIME* t)
{
    // The time is filled in even when the chosen result is 0. The fields all get different values,
    // so a mix-up between them shows.
    if (t != nullptr)
        *t = KNTR4_SYSTEM_TIME{2024, 5, 6, 7, 8, 9, 10};
    return L().Record("Kntr4_GetSystemTime", {n});
}
int Kntr4_GetPictureSize(int32_t n, int32_t* w, int32_t* h)
{
    *w = L().pictureWidth;
    *h = L().pictureHeight;
    return L().Record("Kntr4_GetPictureSize", {n});
}
int Kntr4_GetDecodeEngine(int32_t n)
{
    // A chosen result of 0 forces the answer 0. Any other result gives the decodeEngine field, so
    // that field, not SetResult, selects the engine.
    return L().Record("Kntr4_GetDecodeEngine", {n}) != 0 ? L().decodeEngine : 0;
}
// The position record is left untouched here and in Kntr4_GetNextKeyFramePos, so a caller reads
// back whatever it put there.
int Kntr4_GetKeyFramePos(int32_t n, uint32_t v, uint32_t t, KNTR4_KEYFRAME_POS*)
{
    return L().Record("Kntr4_GetKeyFramePos", {n, v, t});
}
int Kntr4_GetNextKeyFramePos(int32_t n, uint32_t v, uint32_t t, KNTR4_KEYFRAME_POS*)
{
    return L().Record("Kntr4_GetNextKeyFramePos", {n, v, t});
}
int Kntr4_SetColor(int32_t n, uint32_t r, int32_t b, int32_t c, int32_t s, int32_t h)
{
    return L().Record("Kntr4_SetColor", {n, r, b, c, s, h});
}
int Kntr4_GetColor(int32_t n, uint32_t r, int32_t*, int32_t*, int32_t*, int32_t*)
{
    return L().Record("Kntr4_GetColor", {n, r});
}
int Kntr4_RenderPrivateData(int32_t n, int32_t k, int32_t s)
{
    return L().Record("Kntr4_RenderPrivateData", {n, k, s});
}
int Kntr4_RenderPrivateDataEx(int32_t n, int32_t k, int32_t sub, int32_t s)
{
    return L().Record("Kntr4_RenderPrivateDataEx", {n, k, sub, s});
}
int Kntr4_PlaySoundShare(int32_t n)
{
    return L().Record("Kntr4_PlaySoundShare", {n});
}
int Kntr4_StopSoundShare(int32_t n)
{
    return L().Record("Kntr4_StopSoundShare", {n});
}
int Kntr4_SetVolume(int32_t n, uint16_t v)
{
    return L().Record("Kntr4_SetVolume", {n, v});
}
int Kntr4_AdjustWaveAudio(int32_t n, int32_t p)
{
    return L().Record("Kntr4_AdjustWaveAudio", {n, p});
}

int Kntr4_SetDisplayRegion(int32_t n, uint32_t r, const KNTR4_RECT* rect, void* surface,
                           int32_t enable)
{
    // A null rectangle is logged as four values of -1, which tells it from an empty one at 0.
    const KNTR4_RECT shown = rect != nullptr ? *rect : KNTR4_RECT{-1, -1, -1, -1};
    // regionSurface has two entries, so higher regions are logged without keeping the surface. The
    // pointer is stored whatever the result or enable flag, and a null one clears the entry.
    if (r < 2)
        L().regionSurface[r] = surface;
    return L().Record("Kntr4_SetDisplayRegion",
                      {n, r, shown.left, shown.top, shown.right, shown.bottom, P(surface), enable});
}
int Kntr4_SetRotateAngle(int32_t n, uint32_t r, int32_t a)
{
    return L().Record("Kntr4_SetRotateAngle", {n, r, a});
}
int Kntr4_VIE_SetModuConfig(int32_t n, int32_t mask, int32_t enable)
{
    return L().Record("Kntr4_VIE_SetModuConfig", {n, mask, enable});
}
int Kntr4_VIE_SetRegion(int32_t n, int32_t r, const KNTR4_RECT* rect)
{
    return L().Record("Kntr4_VIE_SetRegion", {n, r, P(rect)});
}
int Kntr4_VIE_SetParaConfig(int32_t n, const VieParam* p)
{
    return L().Record("Kntr4_VIE_SetParaConfig", {n, p != nullptr ? p->nParam[0] : -1});
}
int Kntr4_SR_SetConfig(int32_t n, int32_t kind, const void* config)
{
    const auto* bytes = static_cast<const unsigned char*>(config);
    // Copies the first 20 bytes, so config must point to at least that many. A later call replaces
    // them.
    L().lastViewConfig.assign(bytes, bytes + 20);
    return L().Record("Kntr4_SR_SetConfig", {n, kind});
}
int Kntr4_SR_Rotate(int32_t n, const KNTR4_SR_ROTATE* rotate)
{
    // The four step values are floats and the log holds integers, so they go to lastStep, which
    // keeps the latest step only.
    std::copy(rotate->pfStep, rotate->pfStep + 4, L().lastStep);
    return L().Record("Kntr4_SR_Rotate", {n, rotate->nReserved});
}
int Kntr4_SR_Capture(int32_t n, int32_t type, const char* path)
{
    const int result = L().Record("Kntr4_SR_Capture", {n, type});
    // Only a successful capture writes a file, as BMP for type 0 and JPEG for any other type.
    if (result != 0)
        QImage(L().pictureWidth, L().pictureHeight, QImage::Format_RGB32)
            .save(QString::fromUtf8(path), type == 0 ? "BMP" : "JPEG");
    return result;
}

int Kntr4_GetBMP(int32_t n, uint8_t* out, uint32_t size, uint32_t* written)
{
    return EncodeShown("Kntr4_GetBMP", "BMP", n, out, size, written);
}
int Kntr4_GetJPEG(int32_t n, uint8_t* out, uint32_t size, uint32_t* written)
{
    return EncodeShown("Kntr4_GetJPEG", "JPEG", n, out, size, written);
}
int Kntr4_ConvertToBmpFile(const uint8_t* buf, int32_t size, int32_t w, int32_t h, int32_t type,
                           const char* path)
{
    return WriteI420("Kntr4_ConvertToBmpFile", "BMP", buf, size, w, h, type, path);
}
int Kntr4_ConvertToJpegFile(const uint8_t* buf, int32_t size, int32_t w, int32_t h, int32_t type,
                            const char* path)
{
    return WriteI420("Kntr4_ConvertToJpegFile", "JPEG", buf, size, w, h, type, path);
}

// A real BMP of the luma plane, so the window's thumbnail decodes.
int Kntr4_ConvertToBmp(const uint8_t* buf, int32_t size, int32_t w, int32_t h, int32_t type,
                       uint8_t* out, int32_t outSize, int32_t* written)
{
    const int result = L().Record("Kntr4_ConvertToBmp", {size, w, h, type});
    if (result == 0)
        return 0;
    // Wraps the caller's luma bytes without copying them, so buf has to stay valid until the image
    // is saved below.
    QImage image(buf, w, h, w, QImage::Format_Grayscale8);
    QByteArray bytes;
    QBuffer device(&bytes);
    device.open(QIODevice::WriteOnly);
    image.save(&device, "BMP");
    // An image larger than outSize is refused before anything is copied, and *written keeps its
    // old value.
    if (bytes.size() > outSize)
        return 0;
    std::memcpy(out, bytes.constData(), static_cast<size_t>(bytes.size()));
    *written = static_cast<int32_t>(bytes.size());
    return 1;
}

int Kntr4_SetDisplayCallBackEx(int32_t n, KNTR4_DISPLAY_CB fn, void* user)
{
    // One slot serves all ports: the latest registration wins, and registering null clears it.
    // Function and user pointer are kept even if the call is told to fail, as with the other
    // callbacks stored below.
    L().display = fn;
    L().displayUser = user;
    return L().Record("Kntr4_SetDisplayCallBackEx", {n, P(user)});
}
int Kntr4_RegisterDrawFunEx(int32_t n, int32_t r, KNTR4_DRAW_CB fn, void* user)
{
    // Only region 0's draw callback can be fired by a test; one for another region is logged and
    // leaves the kept one alone.
    if (r == 0) {
        L().draw = fn;
        L().drawUser = user;
    }
    return L().Record("Kntr4_RegisterDrawFunEx", {n, r, P(user)});
}
int Kntr4_SetDecCallBackExMend(int32_t n, KNTR4_DEC_CB fn, char*, int32_t, void* user)
{
    L().decode = fn;
    L().decodeUser = user;
    return L().Record("Kntr4_SetDecCallBackExMend", {n, P(user)});
}
int Kntr4_SetFileEndCallback(int32_t n, KNTR4_PORT_CB fn, void* user)
{
    L().fileEnd = fn;
    L().fileEndUser = user;
    return L().Record("Kntr4_SetFileEndCallback", {n, P(user)});
}
int Kntr4_SetFileRefCallBack(int32_t n, KNTR4_PORT_CB fn, void* user)
{
    L().fileRef = fn;
    L().fileRefUser = user;
    return L().Record("Kntr4_SetFileRefCallBack", {n, P(user)});
}
int Kntr4_SetCheckWatermarkCallBack(int32_t n, KNTR4_WATERMARK_CB fn, void* user)
{
    L().watermark = fn;
    L().watermarkUser = user;
    return L().Record("Kntr4_SetCheckWatermarkCallBack", {n, P(user)});
}
int Kntr4_SetEncTypeChangeCallBack(int32_t n, KNTR4_ENCTYPE_CHANGE_CB, void* user)
{
    // This callback is logged but not kept, so a test can check the registration but cannot fire
    // it.
    return L().Record("Kntr4_SetEncTypeChangeCallBack", {n, P(user)});
}
int Kntr4_SetRunTimeInfoCallBackEx(int32_t n, int32_t module, KNTR4_RUNTIME_CB fn, void* user)
{
    // The module number goes to the log only, so registering for a second module replaces the
    // first one's callback.
    L().runtime = fn;
    L().runtimeUser = user;
    return L().Record("Kntr4_SetRunTimeInfoCallBackEx", {n, module, P(user)});
}

// The play list's thumbnail worker and the about box, linked in with the main window.
int Kntr4_SetEncryptTypeCallBack(int32_t n, uint32_t type, KNTR4_ENCRYPT_CB, void* user)
{
    return L().Record("Kntr4_SetEncryptTypeCallBack", {n, type, P(user)});
}
uint32_t Kntr4_GetSdkVersion(void)
{
    return 0x07040000;
}

}  // extern "C"
