// The preview at the bottom of the main window's right column: a file task's source played with
// a position slider and its time, or a stream task's live picture from its device. Owns the
// player and the device session that draw into its surface and stops both before the surface
// goes. Its widgets live in the window's body; the play button is reported, since what to play is
// the window's choice. GUI thread.
#pragma once

#include <QObject>
#include <memory>

#include "ConvertTaskRecords.h"
#include "DeviceSessionPtr.h"

class CSkinButton;
class DeviceStreamSession;
class FileConvertProcess;
class PreviewSurface;
class QHBoxLayout;
class QLabel;
class QSlider;
class QVBoxLayout;
class QWidget;

class PreviewPanel : public QObject {
    Q_OBJECT

public:
    // Builds the panel's widgets into `body` and appends its rows to `column`; `host` is the
    // parent of its messages.
    PreviewPanel(QWidget* body, QVBoxLayout* column, QWidget* host);
    ~PreviewPanel() override;

    PreviewSurface* DisplayPage() const { return m_pDisplayPage; }
    DeviceStreamSession* Session() const { return m_pDeviceSession.get(); }
    bool IsPlaying() const { return m_bPlaying; }
    bool IsPaused() const { return m_bPaused; }

    // The file tab offers play, stop, the slider and the time; the stream tab one play button.
    void ShowTab(bool fileTab);
    void Retranslate();

    // Plays the file (decrypted with `key` where not null); false, after a message, when it
    // cannot be played.
    bool StartFile(const QString& path, const char* key);
    bool PauseFile(bool pause);
    void StopFile();
    // Moves the file's playback to the slider's position when the user moved it.
    void SeekToSlider();

    // Asks the device for the task's live picture; the answer comes later.
    void StartStream(const STREAM_ITEM_INFO& task);
    // The live picture is shown or still being asked for.
    bool StreamOn() const;
    void StopStream();

    // Ends both previews at once, before the surface goes.
    void Shutdown();

signals:
    void SigPlayClicked();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // Stops the file's playback and its clock; the widgets stay as they are.
    void ClosePlayer();
    void OnStreamStarted(bool started);
    void RefreshTime();
    void SetPlayLook(const char* image, const char* tipKey);
    void FillButtonRow();

    QWidget* m_pHost;
    std::unique_ptr<FileConvertProcess> m_pPlayer;
    DeviceSessionPtr m_pDeviceSession;
    QLabel* m_pLabelDivideRight = nullptr;
    PreviewSurface* m_pDisplayPage = nullptr;
    QSlider* m_pSliderPlayProgress = nullptr;
    QHBoxLayout* m_pButtonLayout = nullptr;
    CSkinButton* m_pBtnPlay = nullptr;
    CSkinButton* m_pBtnStopPlay = nullptr;
    QLabel* m_pLabelPlayTime = nullptr;
    bool m_bFileTab = true;
    bool m_bPlaying = false;
    bool m_bPaused = false;
    int m_nLength = 0;
    int m_nTimerId = 0;
};
