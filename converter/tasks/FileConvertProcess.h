// One conversion handle and one playback port: the file runner of the task queue (conversion
// side) and a thin player for the preview and for probing a file's length and encryption (play
// side). Operations on the owner's thread; the playback layer calls the decode, file-end and
// encryption-type callbacks on its own threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include <QObject>
#include <QString>

#include "ConvertTaskRecords.h"
#include "Kinetra.h"
#include "TrevoxEnd.h"

class ConvertEngine;
class QTimerEvent;

// The verdict of an encryption probe, on a thread of the playback layer, with the owner's value:
// the file's encryption type, 0 for a plain file.
using EncryptTypeCallBackFn = void (*)(int32_t encryptType, void* user);

class FileConvertProcess : public QObject {
    Q_OBJECT

public:
    FileConvertProcess();
    ~FileConvertProcess() override;
    FileConvertProcess(const FileConvertProcess&) = delete;
    FileConvertProcess& operator=(const FileConvertProcess&) = delete;

    // Conversion side. Once a conversion has started, SigConvertEnded comes when the layer tells
    // that it has ended by itself (done or failed), so its owner need not poll it.
    bool StartConvert(const ITEM_INFO& item);
    bool GetConvertProgress(float* progress);
    // Once the conversion has ended: the length of the media it wrote, in milliseconds; 0 when
    // the layer cannot tell.
    int64_t GetWrittenLength();
    bool PauseConvert(bool pause);
    // Stops and drops the handle; the result of stopping (false when nothing converts).
    bool StopConvert();
    QString GetTargetExtension(int index) const;
    QString GetTargetFormatName(int index) const;
    QString GetTargetVideoName(int index) const;
    QString GetTargetAudioName(int index) const;

    // Play side; a port below 0 makes the checked operations fail.
    bool OpenFile(const QString& path);
    bool Play(void* window);
    bool Pause(bool pause);
    bool StopAndClose();
    bool CloseFile();
    // `key`: the row's key field for an encrypted recording (all zero: none).
    bool OpenAndPlay(const QString& path, void* window, const char* key = nullptr);
    bool PlaySound();
    int32_t GetFileTime();
    int32_t GetPlayedTime();
    void SetPlayedTime(int32_t seconds);
    // The file opened last has played to its end. Its played seconds may stay below its rounded
    // length, so the owner learns the end from the layer instead of from the two figures.
    bool IsPlayEnded() const { return m_bPlayEnded; }
    // Probes the opened file: listens to the layer, then plays the file without a window. The
    // callback gets the verdict exactly once, on the first report that decides it: a non-zero
    // encryption type (encrypted), the first decoded picture or the file's end (both plain). An
    // encrypted picture is never decoded without its key, and its type comes before it. False
    // when the file does not play: then no verdict comes. Closing the file ends the probe.
    bool SetEncryptTypeCallBack(EncryptTypeCallBackFn callback, void* user);
    int32_t GetPort() const { return m_nPort; }
    // Whether the 40 ms refresh of a slow stream runs.
    bool IsRefreshing() const { return m_nRefreshTimerId != 0; }

    // The layer's callbacks, public so the layer can be fed directly in tests.
    static void DecCallBack(int32_t port, char* buffer, int32_t size, KNTR4_FRAME_INFO* info,
                            void* user, int32_t reserved);
    static void EncryptTypeCallBack(int32_t port, int32_t encryptType, void* user,
                                    int32_t reserved);
    static void FileEndCallBack(int32_t port, void* user);
    // The conversion layer's end of a conversion: queued on to SigConvertEnded.
    static void ConvertEndCallBack(TVX_HANDLE handle, void* user);

signals:
    bool Sig_FileDecLowFrameRate(bool low);
    void SigConvertEnded();

public slots:
    bool On_FileDecLowFrameRate(bool low);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    bool PortValid() const { return m_nPort >= 0; }
    // Hands the verdict to the probe's owner unless it has had one.
    void DeliverVerdict(int32_t encryptType);

    std::atomic<EncryptTypeCallBackFn> m_pfnEncryptTypeCB{nullptr};
    std::atomic<void*> m_pEncryptTypeUser{nullptr};
    // A probe runs and its owner still waits for the verdict.
    std::atomic<bool> m_bVerdictPending{false};
    int32_t m_nPort = -1;
    int32_t m_nFileTime = 0;
    int32_t m_nPlayedTime = 0;
    std::unique_ptr<ConvertEngine> m_pConvertEngine;
    std::atomic<int32_t> m_nLastFrameRate{-1};
    int32_t m_nRefreshTimerId = 0;
    std::atomic<bool> m_bPlayEnded{false};
};
