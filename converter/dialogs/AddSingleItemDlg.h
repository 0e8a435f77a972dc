// The wizard's page for one local file: choose the file and a saving path; the file is analysed
// at once (size, resolution, container and codecs shown, encryption noted) and kept as one file
// task record for the wizard. Files the engine cannot read are refused. GUI thread.
#pragma once

#include <QString>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include "ConvertTaskRecords.h"

struct MEDIA_INFO;
class CSkinButton;
class ConvertEngine;
class FilePreviewProbe;
class QEventLoop;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

class AddSingleItemDlg : public QWidget {
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit AddSingleItemDlg(QWidget* parent = nullptr);
    ~AddSingleItemDlg() override;

    // The playback side of the analysis; without it the page relies on the engine alone.
    void SetPreviewProbe(std::unique_ptr<FilePreviewProbe> probe);
    bool InitDialog();
    bool CheckSingleFileInput();
    void GetFileItemInfo(ITEM_INFO* out);
    // Analyses `path` as if the user had chosen it; the chooser's answer ends here.
    void ChooseSourceFile(const QString& path);
    // The longest wait for the playback library's encryption verdict, which normally ends the
    // wait: a guard against a library that never answers (10 s unless a test shortens it).
    void SetProbeWaitMs(int ms) { m_nProbeWaitMs = ms; }
    // The clock that wait is measured on: the steady clock unless a test turns it.
    void SetVerdictClock(Clock clock) { m_verdictClock = std::move(clock); }
    // Runs on the library's thread before its verdict is taken: tests hold the verdict there.
    void SetBeforeVerdict(std::function<void()> hook) { m_beforeVerdict = std::move(hook); }
    // Runs on the analysis thread before the file is read: tests hold the analysis there.
    void SetBeforeAnalysis(std::function<void()> hook) { m_beforeAnalysis = std::move(hook); }

public slots:
    void OnBtnResourceClicked();
    void OnBtnTargetClicked();

private:
    bool SetupUI();
    void ReTranslateUI();
    bool ConnectSignals();
    bool InitStyleSheets();
    void ReleaseWidgets();
    // False with `reason` set when the file cannot be converted.
    bool ProbeSourceFile(QString* reason);
    void UpdateFileSize();
    // Reads the file's description on a thread of its own while the page waits, busy.
    bool ReadFileInfo(MEDIA_INFO* info);
    void AskPlaybackLibrary();
    void ShowSourceFileInfo();
    static void EncryptCallBack(int encryptType, void* user);
    void OnProbeVerdict();
    void SetEncrypted();

    QVBoxLayout* m_pMainLayout = nullptr;
    QWidget* m_pPromptContainer = nullptr;
    QLabel* m_pLabelPromptIcon = nullptr;
    QLabel* m_pLabelPrompt = nullptr;
    QLabel* m_pLabelSource = nullptr;
    QLineEdit* m_pEditSource = nullptr;
    CSkinButton* m_pBtnSource = nullptr;
    QLabel* m_pLabelFileInfo = nullptr;
    QWidget* m_pFileInfoContainer = nullptr;
    QLabel* m_pCaptions[5] = {};
    QLabel* m_pValues[5] = {};  // size, resolution, format, video, audio
    QLabel* m_pLabelTarget = nullptr;
    QLineEdit* m_pEditTarget = nullptr;
    CSkinButton* m_pBtnTarget = nullptr;

    QString m_strChooserFolder;
    QString m_strSourcePath;
    int64_t m_llFileSize = 0;
    ITEM_INFO m_stItem;
    ConvertEngine* m_pEngine = nullptr;
    QString m_strFileCaption;
    QString m_strFolderCaption;
    bool m_bProbed = false;
    // Why the chosen source cannot be taken: its path does not fit the record, or the file is not
    // one the converter reads, named with the reason.
    QString m_strSourceRefusal;
    std::unique_ptr<FilePreviewProbe> m_pPreview;
    // The library's verdict (encryption type, 0 plain; below 0 none yet), written on its thread.
    std::atomic<int> m_nProbeVerdict{-1};
    // The wait for the verdict while it runs.
    QEventLoop* m_pProbeWait = nullptr;
    int m_nProbeWaitMs = 10000;
    Clock m_verdictClock = [] { return std::chrono::steady_clock::now(); };
    std::function<void()> m_beforeAnalysis;
    std::function<void()> m_beforeVerdict;
};
