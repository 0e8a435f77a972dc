// What the single-file page asks of the playback library about a chosen file: its play length and
// whether it is encrypted. The preview player of the file tasks provides it; the page works without
// one (no bit-rate fallback, no encryption report).
#pragma once

#include <QString>

class FilePreviewProbe {
public:
    // Runs on the library's thread with the user value given at registration.
    using EncryptCallback = void (*)(int encryptType, void* user);

    virtual ~FilePreviewProbe() = default;
    virtual bool OpenFile(const QString& path) = 0;
    // Whole seconds; 0 when unknown.
    virtual int GetFileTime() = 0;
    // Starts playback without a window and asks for the encryption type.
    virtual bool SetEncryptTypeCallBack(EncryptCallback callback, void* user) = 0;
    // No callback runs once this returns.
    virtual void CloseFile() = 0;
};
