/*
 * Takes one media file, analyses it, shows its main properties and fills a task record for the
 * conversion. Choosing a file empties the record, reads the file on a worker thread while a nested
 * event loop keeps the window painting, and then asks the playback library whether the file is
 * encrypted. The outcome is kept with its refusal text, so CheckSingleFileInput can repeat it when
 * the user tries to go on. InitDialog has to succeed before a file is chosen, because it creates
 * the engine and the widgets.
 */
#include "AddSingleItemDlg.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <cstring>
#include <thread>

#include "CSkinButton.h"
#include "ConvertEngine.h"
#include "ConvertUtils.h"
#include "CustomMessageBox.h"
#include "FilePreviewProbe.h"
#include "LanguageTables.h"
#include "LocalConfig.h"
#include "OutputPath.h"
#include "PageRows.h"

namespace {

// Byte size of the record's path and name fields, closing zero included.
constexpr int kPathField = 256;
// Stands for "no answer yet". Only values above zero mean encrypted, so a wait that ends without
// an answer counts as not encrypted.
constexpr int kNoVerdict = -1;
// How often the wait for the library's verdict looks at its clock; the verdict ends it at once.
constexpr std::chrono::milliseconds kClockLook(100);
const char kSearchButton[] = ":/Quintar/Resources/realadd/file_search_btn.png";

}  // namespace

AddSingleItemDlg::AddSingleItemDlg(QWidget* parent) : QWidget(parent)
{
    std::memset(&m_stItem, 0, sizeof(m_stItem));
}

AddSingleItemDlg::~AddSingleItemDlg()
{
    ReleaseWidgets();
    // The page owns the engine through a plain pointer; ReleaseWidgets leaves it alone, so it is
    // deleted here.
    delete m_pEngine;
}

// The probe is optional: without one the encryption question is skipped and the record's flag
// stays 0.
void AddSingleItemDlg::SetPreviewProbe(std::unique_ptr<FilePreviewProbe> probe)
{
    m_pPreview = std::move(probe);
}

bool AddSingleItemDlg::InitDialog()
{
    // The engine outlives a failed set-up, so a second InitDialog reuses it and rebuilds just the
    // widgets.
    if (m_pEngine == nullptr)
        m_pEngine = new ConvertEngine;
    if (!SetupUI() || !ConnectSignals() || !InitStyleSheets()) {
        ReleaseWidgets();
        return false;
    }
    return true;
}

bool AddSingleItemDlg::SetupUI()
{
    if (m_pMainLayout != nullptr)
        return true;
    m_pMainLayout = new QVBoxLayout;
    m_pMainLayout->setContentsMargins(1, 1, 1, 1);
    m_pMainLayout->setSpacing(0);

    m_pMainLayout->addLayout(
        BuildPromptRow(m_pPromptContainer, m_pLabelPromptIcon, m_pLabelPrompt));
    m_pMainLayout->addLayout(
        BuildPathRow(m_pLabelSource, m_pEditSource, m_pBtnSource, 80, QMargins(13, 12, 66, 0)));

    auto* infoBlock = new QVBoxLayout;
    // The left margin is the path rows' 13 plus the 80 passed to them, so these values change
    // together.
    infoBlock->setContentsMargins(93, 15, 66, 0);
    m_pLabelFileInfo = new QLabel;
    m_pLabelFileInfo->setFixedHeight(25);
    m_pFileInfoContainer = new QWidget;
    auto* infoRows = new QVBoxLayout(m_pFileInfoContainer);
    infoRows->setSpacing(15);
    // The row index ties three places together: the captions in ReTranslateUI, the values in
    // ShowSourceFileInfo and these labels. A new row has to be added in each of them.
    for (int i = 0; i < 5; ++i) {
        auto* row = new QHBoxLayout;
        m_pCaptions[i] = new QLabel;
        m_pValues[i] = new QLabel;
        row->addSpacing(10);
        row->addWidget(m_pCaptions[i]);
        row->addWidget(m_pValues[i]);
        infoRows->addLayout(row);
    }
    infoRows->addStretch();
    infoBlock->addWidget(m_pLabelFileInfo);
    infoBlock->addWidget(m_pFileInfoContainer);
    m_pMainLayout->addLayout(infoBlock);

    m_pMainLayout->addLayout(
        BuildPathRow(m_pLabelTarget, m_pEditTarget, m_pBtnTarget, 80, QMargins(13, 12, 66, 12)));
    if (LocalConfig* config = LocalConfig::GetInstance())
        m_pEditTarget->setText(config->GetOutputDir());
    // The layout was made without a parent; installing it here makes the page the parent of the
    // widgets in its rows.
    setLayout(m_pMainLayout);
    ReTranslateUI();
    return true;
}

void AddSingleItemDlg::ReTranslateUI()
{
    m_pLabelPrompt->setText(GetLanguageText("FMT_AddSingleFileTip"));
    m_pLabelSource->setText(GetLanguageText("FMT_SourceFileColon"));
    m_pLabelFileInfo->setText(GetLanguageText("FMT_FileInfo"));
    // Same order as the values in ShowSourceFileInfo: size, resolution, container, video, audio.
    const char* captions[5] = {"FMT_FileSizeColon", "FMT_Resolution", "FMT_SystemType",
                               "FMT_VideoType", "FMT_AudioType"};
    for (int i = 0; i < 5; ++i)
        m_pCaptions[i]->setText(GetLanguageText(captions[i]));
    m_pLabelTarget->setText(GetLanguageText("FMT_OutputFolderColon"));
    m_strFileCaption = GetLanguageText("FMT_SelectFileTip");
    m_strFolderCaption = GetLanguageText("FMT_SelectFolderTip");
}

bool AddSingleItemDlg::ConnectSignals()
{
    return connect(m_pBtnSource, &QPushButton::clicked, this,
                   &AddSingleItemDlg::OnBtnResourceClicked) &&
           connect(m_pBtnTarget, &QPushButton::clicked, this,
                   &AddSingleItemDlg::OnBtnTargetClicked);
}

bool AddSingleItemDlg::InitStyleSheets()
{
    if (m_pPromptContainer == nullptr || m_pLabelPromptIcon == nullptr ||
        m_pLabelFileInfo == nullptr || m_pFileInfoContainer == nullptr || m_pBtnSource == nullptr ||
        m_pBtnTarget == nullptr)
        return false;
    m_pPromptContainer->setObjectName("PromptContainer");
    m_pPromptContainer->setStyleSheet("#PromptContainer{background-color:rgb(226,242,255);}");
    m_pLabelPromptIcon->setObjectName("LabelPromptIcon");
    m_pLabelPromptIcon->setStyleSheet(
        "#LabelPromptIcon{background-image: url(:/Quintar/Resources/realadd/sugguest.png);}");
    m_pLabelFileInfo->setObjectName("LabelFileInfo");
    m_pLabelFileInfo->setStyleSheet(
        "#LabelFileInfo{font: bold 10pt; background: rgb(199,199,199);}");
    m_pFileInfoContainer->setObjectName("FileInfoContainer");
    m_pFileInfoContainer->setStyleSheet("#FileInfoContainer{background: rgb(243,243,243);}");
    m_pBtnSource->SetBitmap(kSearchButton, false, false);
    m_pBtnTarget->SetBitmap(kSearchButton, false, false);
    return true;
}

void AddSingleItemDlg::ReleaseWidgets()
{
    // Deletes direct children only, as each takes its own children along; a recursive list would
    // still hold pointers to widgets that went with their parents. The layout is deleted
    // separately because it does not own the widgets it arranges.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    delete m_pMainLayout;
    // Null again, this lets SetupUI build afresh; the other pointers are cleared so that the null
    // checks in the methods hold.
    m_pMainLayout = nullptr;
    m_pPromptContainer = m_pFileInfoContainer = nullptr;
    m_pLabelPromptIcon = m_pLabelPrompt = m_pLabelSource = m_pLabelFileInfo = m_pLabelTarget =
        nullptr;
    m_pEditSource = m_pEditTarget = nullptr;
    m_pBtnSource = m_pBtnTarget = nullptr;
    std::fill(std::begin(m_pCaptions), std::end(m_pCaptions), nullptr);
    std::fill(std::begin(m_pValues), std::end(m_pValues), nullptr);
}

void AddSingleItemDlg::OnBtnResourceClicked()
{
    // The first choice starts in the working directory. A cancelled dialog returns an empty path
    // and leaves the earlier file in place.
    if (m_strChooserFolder.isEmpty())
        m_strChooserFolder = QDir::currentPath();
    const QString path = QFileDialog::getOpenFileName(this, m_strFileCaption, m_strChooserFolder,
                                                      QStringLiteral("Media File(*.*)"));
    if (!path.isEmpty())
        ChooseSourceFile(path);
}

void AddSingleItemDlg::ChooseSourceFile(const QString& path)
{
    m_strSourcePath = QDir::toNativeSeparators(path);
    m_pEditSource->setText(m_strSourcePath);
    // Every analysis starts from an empty record, so nothing of an earlier file (its encrypted
    // flag above all) survives into this one.
    std::memset(&m_stItem, 0, sizeof(m_stItem));
    const QString name = GetFileName(m_strSourcePath);
    // The name is converted only if the path fitted. If either is too long, the file is not
    // analysed at all.
    const bool fits = WideToAnsi(&m_strSourcePath, m_stItem.szSrcPath, kPathField) &&
                      WideToAnsi(&name, m_stItem.szSrcName, kPathField);
    QString reason;
    m_bProbed = fits && ProbeSourceFile(&reason);
    // Built after the probe, which fills in `reason`. It is kept in a member because
    // CheckSingleFileInput shows it again.
    m_strSourceRefusal = fits ? GetLanguageText("FMT_UnsupportTip") + QLatin1Char('\n') + name +
                                    QStringLiteral(": ") + reason
                              : GetLanguageText("FMT_SourcePathTooLong");
    if (!m_bProbed) {
        CustomMessageBox::MsgBox(this, GetLanguageText("FMT_Tip"), m_strSourceRefusal, 0);
        return;
    }
    ShowSourceFileInfo();
}

bool AddSingleItemDlg::ProbeSourceFile(QString* reason)
{
    *reason = GetLanguageText("FMT_ErrSourceUnreadable");
    // Clears the values first, so a file that fails below does not stand beside the properties of
    // the one before.
    for (QLabel* value : m_pValues) {
        if (value == nullptr)
            return false;
        value->clear();
    }
    if (m_pEngine == nullptr)
        return false;
    // Needed before the bit rate fallback below, which divides this size by the duration.
    UpdateFileSize();
    MEDIA_INFO info{};
    if (!ReadFileInfo(&info))
        return false;
    // Turns what was read into the engine's format and codec indices, so it precedes the getters.
    m_pEngine->ParseSourceMediaInfo();
    MEDIA_PARA& source = m_stItem.stSrcPara;
    source.nFormat = m_pEngine->GetSourceFormatIndex();
    source.nVideoType = m_pEngine->GetSourceVideoIndex();
    source.nAudioType = m_pEngine->GetSourceAudioIndex();
    source.nWidth = info.wVideoWidth;
    source.nHeight = info.wVideoHeight;
    source.nVideoBitRate = info.dwVideoBitRate;
    source.fFrameRate = info.fVideoFrameRate;
    source.nChannels = info.wAudioChannels;
    source.nSampleRate = info.dwSampleRate;
    source.nAudioBitRate = info.dwAudioBitRate;
    m_stItem.llDurationMs = info.llDurationMs;
    // A stream that declares no bit rate has the file's: its size over its media's length, which
    // a clock that leaps or restarts inside the file does not change.
    if (source.nVideoBitRate == 0) {
        // The file's size also counts the audio and the container's own bytes, so this is an upper
        // estimate of the video's rate.
        source.nVideoBitRate = AverageBitRateKbps(m_llFileSize, m_stItem.llDurationMs);
    }
    // The playback library is asked about every file: an encrypted file may well carry a bit
    // rate in its header, and only the library can tell that it needs a key.
    AskPlaybackLibrary();
    *reason = m_pEngine->UnsupportedSourceReason();
    // The engine alone decides here; the library's answer changes the record's encryption flag but
    // not this result.
    return m_pEngine->IsSupportedSource();
}

bool AddSingleItemDlg::ReadFileInfo(MEDIA_INFO* info)
{
    // Reading a large or slowly analysed file takes seconds: the window keeps painting meanwhile,
    // shows that it is busy and takes no input, so no second analysis starts inside this one.
    bool read = false;
    QEventLoop wait;
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // The references to locals hold because the thread is joined before this method returns. The
    // page is disabled and its thread waits in the loop, so the source path and the engine stay
    // untouched meanwhile.
    std::thread worker([this, info, &read, &wait] {
        if (m_beforeAnalysis)
            m_beforeAnalysis();
        // The handle is made, used and destroyed on the worker thread, and it is destroyed whether
        // or not the read succeeded.
        m_pEngine->CreateHandle();
        read = m_pEngine->GetFileInfo(m_strSourcePath, info);
        m_pEngine->DestroyHandle();
        // Posted rather than called: a worker that finishes before exec has begun leaves the quit
        // in the queue, where the loop finds it. A direct quit at that moment would be lost and
        // the loop would not end.
        QMetaObject::invokeMethod(&wait, &QEventLoop::quit, Qt::QueuedConnection);
    });
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    // The loop ends only on the worker's last act, so the join returns at once.
    worker.join();
    // Undoes exactly one setOverrideCursor; without it the busy cursor would stay for the whole
    // application.
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    return read;
}

void AddSingleItemDlg::UpdateFileSize()
{
    // Kept twice: the record carries the size to the conversion, the member serves the bit rate
    // and the display.
    m_llFileSize = GetFileSize(m_strSourcePath);
    m_stItem.llFileSize = m_llFileSize;
}

void AddSingleItemDlg::AskPlaybackLibrary()
{
    // A file the library cannot open leaves the flag at 0; it is not refused for that.
    if (m_pPreview == nullptr || !m_pPreview->OpenFile(m_strSourcePath))
        return;
    // The library tells once it has read the first picture, late on a busy machine; the window
    // keeps painting meanwhile, and the page's buttons wait so no second analysis starts inside
    // this one.
    m_nProbeVerdict = kNoVerdict;
    setEnabled(false);
    QEventLoop wait;
    // Set before the callback is registered, because the answer may come during the registration
    // itself.
    m_pProbeWait = &wait;
    if (m_pPreview->SetEncryptTypeCallBack(&AddSingleItemDlg::EncryptCallBack, this)) {
        // The clock is looked at once per tick, so the wait can overrun its bound by about one
        // tick: a bound of 250 ms ends at the look near 300 ms.
        const auto deadline = m_verdictClock() + std::chrono::milliseconds(m_nProbeWaitMs);
        QTimer look;
        connect(&look, &QTimer::timeout, &wait, [this, &wait, deadline] {
            if (m_verdictClock() >= deadline)
                wait.quit();
        });
        look.start(kClockLook);
        // An answer that came before this line is not lost: its OnProbeVerdict call is queued and
        // runs inside this loop.
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // The loop is a local variable, so a late OnProbeVerdict must not find its address any more.
    m_pProbeWait = nullptr;
    // A verdict later than the bound, even one that comes while the file closes, is not taken.
    const bool encrypted = m_nProbeVerdict > 0;
    setEnabled(true);
    m_pPreview->CloseFile();
    if (encrypted)
        SetEncrypted();
}

// `user` is the page passed at registration. The library may call from a thread of its own, so
// this touches no widget: it stores the answer and leaves the rest to the page's thread.
void AddSingleItemDlg::EncryptCallBack(int encryptType, void* user)
{
    auto* self = static_cast<AddSingleItemDlg*>(user);
    if (self == nullptr)
        return;
    if (self->m_beforeVerdict)
        self->m_beforeVerdict();
    // Stored before the call is posted, since OnProbeVerdict ends the wait only if it finds an
    // answer here.
    self->m_nProbeVerdict = encryptType;
    QMetaObject::invokeMethod(self, &AddSingleItemDlg::OnProbeVerdict, Qt::QueuedConnection);
}

// Ends the wait for any answer, 0 included, so an unencrypted file does not have to sit out the
// time limit.
void AddSingleItemDlg::OnProbeVerdict()
{
    Q_ASSERT(QThread::currentThread() == thread());
    // A verdict posted by an earlier probe finds its own wait over or this one's verdict unset.
    if (m_pProbeWait != nullptr && m_nProbeVerdict != kNoVerdict)
        m_pProbeWait->quit();
}

void AddSingleItemDlg::SetEncrypted()
{
    // Stays set until ChooseSourceFile empties the record for the next file.
    m_stItem.nEncryptFlag = 1;
}

void AddSingleItemDlg::ShowSourceFileInfo()
{
    // Runs after a successful probe only, which has checked that the value labels exist.
    m_pValues[0]->setText(FormatFileSize(m_llFileSize));
    m_pValues[1]->setText(
        QStringLiteral("%1 x %2").arg(m_stItem.stSrcPara.nWidth).arg(m_stItem.stSrcPara.nHeight));
    m_pValues[2]->setText(m_pEngine->GetSourceFormatName());
    m_pValues[3]->setText(m_pEngine->GetSourceVideoName());
    m_pValues[4]->setText(m_pEngine->GetSourceAudioName());
}

void AddSingleItemDlg::OnBtnTargetClicked()
{
    const QString folder = BrowseForFolder(this, m_strFolderCaption);
    if (!folder.isEmpty())
        m_pEditTarget->setText(QDir::toNativeSeparators(folder));
}

bool AddSingleItemDlg::CheckSingleFileInput()
{
    if (m_pEditSource == nullptr || m_pEditTarget == nullptr)
        return false;
    // An empty text means that nothing is wrong, so each refusal has to set a text that is not
    // empty.
    QString refusal;
    // The target is judged before the source. With no file chosen yet the name is empty, and the
    // path test then measures little more than the folder.
    if (m_pEditTarget->text().isEmpty())
        refusal = GetLanguageText("FMT_TargetDirEmptyTip");
    else if (!EnsureOutputFolder(m_pEditTarget->text()) ||
             JoinOutputPath(m_pEditTarget->text(), QString::fromUtf8(m_stItem.szSrcName))
                     .toUtf8()
                     .size() >= kPathField)
        refusal = GetLanguageText("FMT_TargetDirCreateFailTip");
    else if (m_pEditSource->text().isEmpty())
        refusal = GetLanguageText("FMT_SourceFileEmptyTip");
    else if (!m_bProbed)
        refusal = m_strSourceRefusal;
    if (refusal.isEmpty())
        return true;
    CustomMessageBox::MsgBox(this, GetLanguageText("FMT_Tip"), refusal, 0);
    return false;
}

// Call it after CheckSingleFileInput has passed, which makes sure that the output path fits its
// field; the conversion's result is not looked at here.
void AddSingleItemDlg::GetFileItemInfo(ITEM_INFO* out)
{
    if (out == nullptr || m_pEditTarget == nullptr)
        return;
    const QString output =
        JoinOutputPath(m_pEditTarget->text(), QString::fromUtf8(m_stItem.szSrcName));
    // Wipes the whole field, so a shorter path leaves nothing of an earlier one behind it.
    std::memset(m_stItem.szDstPath, 0, sizeof(m_stItem.szDstPath));
    WideToAnsi(&output, m_stItem.szDstPath, kPathField);
    *out = m_stItem;
}
