// What the single-file page asks of the playback library about a chosen file: its play length and
// whether it is encrypted. The preview player of the file tasks provides it; the page works without
// one (no bit-rate fallback, no encryption report).
#pragma once

#include <QString>

class FilePreviewProbe {
public:
    // The verdict, on the library's thread (or at once on the caller's), with the user value
    // given at registration: the encryption type, 0 for a plain file.
    using EncryptCallback = void (*)(int encryptType, void* user);

    virtual ~FilePreviewProbe() = default;
    virtual bool OpenFile(const QString& path) = 0;
    // Whole seconds; 0 when unknown.
    virtual int GetFileTime() = 0;
    // Plays the opened file without a window; the callback runs exactly once, as soon as the
    // library knows: an encrypted picture's type, else the first decoded picture or the file's
    // end (plain). A busy machine delays it; a caller's bound only guards against a library
    // that never answers. False when the file does not play: no verdict comes.
    virtual bool SetEncryptTypeCallBack(EncryptCallback callback, void* user) = 0;
    // Ends the probe; no callback runs once this returns.
    virtual void CloseFile() = 0;
};
