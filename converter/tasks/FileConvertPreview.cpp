// The play side of FileConvertProcess: open, play, pause, seek and sound on the object's port, the
// encryption probe decided by the layer's reports, and the 40 ms repaint of streams of one picture
// a second or less.
#include <cstring>

#include <QDebug>
#include <QTimerEvent>

#include "FileConvertProcess.h"

namespace {

// The playback layer's key: 16 bytes, the key's text zero-filled.
constexpr std::size_t kPreviewKeyBytes = 16;

// Picture frame types whose frame rate decides the repaint.
bool IsPictureFrame(int32_t type)
{
    return type == 1 || type == 3 || type == 7;
}

}  // namespace

bool FileConvertProcess::OpenFile(const QString& path)
{
    return Kntr4_OpenFile(m_nPort, path.toLocal8Bit().constData()) != 0;
}

bool FileConvertProcess::Play(void* window)
{
    return PortValid() && Kntr4_Play(m_nPort, window) != 0;
}

bool FileConvertProcess::Pause(bool pause)
{
    return PortValid() && Kntr4_Pause(m_nPort, pause ? 1 : 0) != 0;
}

bool FileConvertProcess::StopAndClose()
{
    const bool closed = PortValid() && Kntr4_Stop(m_nPort) != 0 && Kntr4_CloseFile(m_nPort) != 0;
    m_bVerdictPending = false;
    return closed;
}

bool FileConvertProcess::CloseFile()
{
    const bool closed = PortValid() && Kntr4_CloseFile(m_nPort) != 0;
    m_bVerdictPending = false;
    return closed;
}

bool FileConvertProcess::OpenAndPlay(const QString& path, void* window, const char* key)
{
    StopAndClose();
    m_bPlayEnded = false;
    // The playback layer reads an encrypted recording only with its key, given before the open.
    if (key != nullptr && key[0] != '\0' && PortValid()) {
        char buffer[kPreviewKeyBytes] = {};
        std::memcpy(buffer, key, strnlen(key, sizeof(buffer)));
        Kntr4_SetSecretKey(m_nPort, 1, buffer, kPreviewKeyBytes * 8);
    }
    if (!OpenFile(path) ||
        Kntr4_SetFileEndCallback(m_nPort, &FileConvertProcess::FileEndCallBack, this) == 0 ||
        !Play(window)) {
        return false;
    }
    GetFileTime();
    return true;
}

bool FileConvertProcess::PlaySound()
{
    if (!PortValid() || Kntr4_PlaySoundShare(m_nPort) == 0) {
        return false;
    }
    Kntr4_SetVolume(m_nPort, 0xFFFF);
    return true;
}

int32_t FileConvertProcess::GetFileTime()
{
    if (!PortValid()) {
        return 0;
    }
    m_nFileTime = static_cast<int32_t>(Kntr4_GetFileTime(m_nPort));
    return m_nFileTime;
}

int32_t FileConvertProcess::GetPlayedTime()
{
    if (!PortValid()) {
        return 0;
    }
    m_nPlayedTime = static_cast<int32_t>(Kntr4_GetPlayedTime(m_nPort));
    return m_nPlayedTime;
}

void FileConvertProcess::SetPlayedTime(int32_t seconds)
{
    if (PortValid()) {
        Kntr4_SetPlayedTimeEx(m_nPort, static_cast<uint32_t>(seconds) * 1000u);
    }
}

bool FileConvertProcess::SetEncryptTypeCallBack(EncryptTypeCallBackFn callback, void* user)
{
    m_pfnEncryptTypeCB = callback;
    m_pEncryptTypeUser = user;
    m_bPlayEnded = false;
    m_bVerdictPending = true;
    // Every report that decides is listened to before the layer reads the first picture: the
    // type of a small file's first key picture can come the moment the play starts. The decode
    // callback is registered for the port's life.
    Kntr4_SetEncryptTypeCallBack(m_nPort, 1, &FileConvertProcess::EncryptTypeCallBack, this);
    Kntr4_SetFileEndCallback(m_nPort, &FileConvertProcess::FileEndCallBack, this);
    return Play(nullptr);
}

void FileConvertProcess::DeliverVerdict(int32_t encryptType)
{
    // The layer's threads may race with reports; the first one decides.
    if (!m_bVerdictPending.exchange(false)) {
        return;
    }
    const EncryptTypeCallBackFn callback = m_pfnEncryptTypeCB;
    void* owner = m_pEncryptTypeUser;
    if (callback != nullptr && owner != nullptr) {
        callback(encryptType, owner);
    }
}

void FileConvertProcess::EncryptTypeCallBack(int32_t /*port*/, int32_t encryptType, void* user,
                                             int32_t /*reserved*/)
{
    qDebug("Callback_EncryptType");
    auto* self = static_cast<FileConvertProcess*>(user);
    // Type 0 decides nothing: a plain file is told by its decoded picture.
    if (encryptType == 0 || self == nullptr) {
        return;
    }
    self->DeliverVerdict(encryptType);
}

void FileConvertProcess::DecCallBack(int32_t /*port*/, char* /*buffer*/, int32_t /*size*/,
                                     KNTR4_FRAME_INFO* info, void* user, int32_t /*reserved*/)
{
    auto* self = static_cast<FileConvertProcess*>(user);
    if (self == nullptr || info == nullptr || !IsPictureFrame(info->nType)) {
        return;
    }
    self->DeliverVerdict(0);
    const int32_t rate = info->nFrameRate;
    if (self->m_nLastFrameRate.exchange(rate) != rate) {
        emit self->Sig_FileDecLowFrameRate(rate <= 1);
    }
}

bool FileConvertProcess::On_FileDecLowFrameRate(bool low)
{
    if (m_nRefreshTimerId != 0) {
        killTimer(m_nRefreshTimerId);
        m_nRefreshTimerId = 0;
    }
    if (low) {
        qDebug("Low frame rate: the picture is repainted every 40 ms");
        m_nRefreshTimerId = startTimer(40);
    }
    return true;
}

void FileConvertProcess::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_nRefreshTimerId && m_nRefreshTimerId != 0 && PortValid()) {
        Kntr4_RefreshPlay(m_nPort);
    }
}

void FileConvertProcess::FileEndCallBack(int32_t /*port*/, void* user)
{
    auto* self = static_cast<FileConvertProcess*>(user);
    if (self == nullptr) {
        return;
    }
    self->m_bPlayEnded = true;
    // A file that ends without an encrypted picture plays without a key.
    self->DeliverVerdict(0);
}
