/*
 * Lets the user pick a source folder and a target folder, has a worker collect the convertible
 * files, and hands the finished tasks to the caller. An import starts from a chosen folder or a
 * list of paths, a timer refreshes the counts while it runs, and the finish handler copies the
 * worker's results into the page before it emits AutoNext. CheckFolderInput then judges target and
 * results, and GetFolderItems writes the output paths into the tasks. The worker has to be set
 * before InitDialog, and the capacity before an import, since it starts at zero.
 */
#include "AddFolderItemDlg.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "CSkinButton.h"
#include "ConvertUtils.h"
#include "CustomMessageBox.h"
#include "FolderImportWorker.h"
#include "LanguageTables.h"
#include "LocalConfig.h"
#include "OutputPath.h"
#include "PageRows.h"

namespace {

constexpr int kRefreshMs = 500;
// Size in bytes of a task's path field, the closing zero included, so a path may take 255 bytes at
// most.
constexpr int kPathField = 256;

// The row and its labels have no parent yet; they get one when the caller adds the row to a layout
// that sits on a widget.
QHBoxLayout* CountRow(QLabel* caption, QLabel* value)
{
    auto* row = new QHBoxLayout;
    row->addWidget(caption);
    row->addWidget(value);
    row->addStretch();
    return row;
}

}  // namespace

AddFolderItemDlg::AddFolderItemDlg(QWidget* parent) : QWidget(parent) {}

// Defined here because the header only forward-declares FolderImportWorker, and the unique_ptr
// needs the complete type to delete it.
AddFolderItemDlg::~AddFolderItemDlg() = default;

// While an import runs the new worker is dropped and the current one stays. The finish signal is
// connected in InitDialog, so a worker set after that would not report to the page.
void AddFolderItemDlg::SetImportWorker(std::unique_ptr<FolderImportWorker> worker)
{
    if (!IsImporting())
        m_pWorker = std::move(worker);
}

bool AddFolderItemDlg::InitDialog()
{
    // The order matters: connecting needs the worker that SetupUI checks for and the buttons it
    // builds.
    return SetupUI() && ConnectSignals() && InitStyleSheets();
}

bool AddFolderItemDlg::SetupUI()
{
    if (m_pWorker == nullptr)
        return false;
    if (m_pMainLayout != nullptr)
        return true;
    m_pMainLayout = new QVBoxLayout(this);
    m_pMainLayout->setContentsMargins(1, 1, 1, 1);
    m_pMainLayout->setSpacing(0);

    m_pMainLayout->addLayout(
        BuildPromptRow(m_pPromptContainer, m_pLabelPromptIcon, m_pLabelPrompt));
    m_pMainLayout->addLayout(
        BuildPathRow(m_pLabelSource, m_pEditSource, m_pBtnSource, 100, QMargins(13, 12, 66, 17)));

    auto* loadingBox = new QVBoxLayout;
    // The left margin is the path rows' 13 plus the 100 passed to them, so these values change
    // together.
    loadingBox->setContentsMargins(113, 12, 66, 17);
    m_pLabelFileInfo = new QLabel;
    m_pLabelFileInfo->setFixedHeight(25);
    m_pInfoContainer = new QWidget;
    auto* counts = new QVBoxLayout(m_pInfoContainer);
    counts->setContentsMargins(20, 20, 0, 0);
    counts->setSpacing(30);
    m_pLabelValidCaption = new QLabel;
    m_pLabelValid = new QLabel;
    m_pLabelTotalCaption = new QLabel;
    m_pLabelTotal = new QLabel;
    counts->addLayout(CountRow(m_pLabelValidCaption, m_pLabelValid));
    counts->addLayout(CountRow(m_pLabelTotalCaption, m_pLabelTotal));
    counts->addStretch();
    loadingBox->addWidget(m_pLabelFileInfo);
    loadingBox->addWidget(m_pInfoContainer);
    m_pMainLayout->addLayout(loadingBox);

    m_pMainLayout->addLayout(
        BuildPathRow(m_pLabelTarget, m_pEditTarget, m_pBtnTarget, 100, QMargins(13, 12, 66, 12)));
    // The configured default is where a new page starts; a folder the user picks here stays.
    if (LocalConfig* config = LocalConfig::GetInstance())
        m_pEditTarget->setText(config->GetOutputDir());
    // The texts go in last, as ReTranslateUI uses the labels from the row builders and from above
    // unchecked.
    ReTranslateUI();
    return true;
}

void AddFolderItemDlg::ReTranslateUI()
{
    m_pLabelPrompt->setText(GetLanguageText("FMT_AddFolderTip"));
    m_pLabelSource->setText(GetLanguageText("FMT_SourceFolder"));
    m_pLabelFileInfo->setText(GetLanguageText("FMT_LoadingState"));
    m_pLabelValidCaption->setText(GetLanguageText("FMT_ValidFileNum"));
    m_pLabelTotalCaption->setText(GetLanguageText("FMT_TotalFileNum"));
    m_pLabelTarget->setText(GetLanguageText("FMT_OutputFolderColon"));
    m_strSourceCaption = m_strTargetCaption = GetLanguageText("FMT_SelectFolderTip");
}

bool AddFolderItemDlg::ConnectSignals()
{
    // Queued, so the handler runs from the page's own event loop, whichever thread the worker
    // emits on, and not in the middle of StartImport.
    connect(m_pWorker.get(), &FolderImportWorker::SigImportFinished, this,
            &AddFolderItemDlg::OnImportThreadFinished, Qt::QueuedConnection);
    return connect(m_pBtnSource, &QPushButton::clicked, this,
                   &AddFolderItemDlg::OnBtnResourceClicked) &&
           connect(m_pBtnTarget, &QPushButton::clicked, this,
                   &AddFolderItemDlg::OnBtnTargetClicked);
}

bool AddFolderItemDlg::InitStyleSheets()
{
    if (m_pPromptContainer == nullptr || m_pLabelPromptIcon == nullptr ||
        m_pLabelFileInfo == nullptr || m_pInfoContainer == nullptr || m_pBtnSource == nullptr ||
        m_pBtnTarget == nullptr)
        return false;
    // The "#" selectors match by object name, which keeps each background on its own widget
    // instead of passing it to the children.
    m_pPromptContainer->setObjectName("PromptContainer");
    m_pPromptContainer->setStyleSheet("#PromptContainer{background-color:rgb(226,242,255);}");
    m_pLabelPromptIcon->setObjectName("LabelPromptIcon");
    m_pLabelPromptIcon->setStyleSheet(
        "#LabelPromptIcon{background-image: url(:/Quintar/Resources/realadd/sugguest.png);}");
    m_pLabelFileInfo->setObjectName("LabelFileInfo");
    m_pLabelFileInfo->setStyleSheet(
        "#LabelFileInfo{ font: 75 10pt; background: rgb(199,199,199);font: bold;}");
    m_pInfoContainer->setObjectName("FileBInfoContainer");
    m_pInfoContainer->setStyleSheet("#FileBInfoContainer{background: rgb(243,243,243)}");
    for (CSkinButton* button : {m_pBtnSource, m_pBtnTarget})
        button->SetBitmap(":/Quintar/Resources/realadd/file_search_btn.png", false, false);
    return true;
}

bool AddFolderItemDlg::IsImporting() const
{
    // The timer id counts as well as the worker's state: the worker may be done while its finish
    // signal is still queued, and until that is handled the results have not been taken over.
    return m_nTimerId != -1 || (m_pWorker != nullptr && m_pWorker->IsImporting());
}

void AddFolderItemDlg::OnBtnResourceClicked()
{
    const QString folder = BrowseForFolder(this, m_strSourceCaption);
    if (!folder.isEmpty())
        ChooseSourceFolder(folder);
}

bool AddFolderItemDlg::ChooseSourceFolder(const QString& folder)
{
    if (m_pWorker == nullptr || m_pEditSource == nullptr || IsImporting())
        return false;
    m_pEditSource->setText(QDir::toNativeSeparators(folder));
    m_pWorker->SetImportFolder(m_pEditSource->text(), m_nFreeSlots);
    // Disabled before the start, because a start that fails runs the finish handler at once, and
    // that enables the button again. In the reverse order the button would stay disabled.
    m_pBtnSource->setEnabled(false);
    StartImport();
    return true;
}

bool AddFolderItemDlg::ImportFiles(const QStringList& paths)
{
    if (m_pWorker == nullptr || IsImporting())
        return false;
    m_pWorker->SetImportFiles(paths, m_nFreeSlots);
    StartImport();
    return true;
}

void AddFolderItemDlg::UseDefaultTarget()
{
    // Replaces a folder the user picked as well; without a configuration the target stays as it
    // is.
    if (LocalConfig* config = LocalConfig::GetInstance())
        m_pEditTarget->setText(config->GetOutputDir());
}

void AddFolderItemDlg::StartImport()
{
    m_nTimerId = startTimer(kRefreshMs);
    // Sent before the worker starts, so listeners get true before false even when the start fails.
    emit ImportRunning(true);
    // No finish signal is expected from a failed start, so the handler is called directly to stop
    // the timer and report the end. Passing true avoids the overflow tip.
    if (!m_pWorker->StartImport())
        OnImportThreadFinished(true);
}

void AddFolderItemDlg::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_nTimerId)
        RefreshImportCounts();
}

void AddFolderItemDlg::RefreshImportCounts()
{
    int added = 0;
    int scanned = 0;
    m_pWorker->GetImportCounts(&added, &scanned);
    m_pLabelValid->setText(QString::number(added));
    m_pLabelTotal->setText(QString::number(scanned));
}

// Reached through the queued signal or directly from StartImport; `complete` is false when the
// file limit cut the import short.
void AddFolderItemDlg::OnImportThreadFinished(bool complete)
{
    if (m_nTimerId != -1)
        killTimer(m_nTimerId);
    // Cleared before AutoNext goes out: CheckFolderInput refuses as long as IsImporting sees a
    // timer.
    m_nTimerId = -1;
    m_vecItems.clear();
    m_pWorker->GetImportedItems(&m_vecItems);
    m_listRefused = m_pWorker->GetRefusedFiles();
    // The timer's last look may be up to half a second old, so the final counts are read once
    // more.
    RefreshImportCounts();
    m_pBtnSource->setEnabled(true);
    emit ImportRunning(false);
    if (!complete)
        ShowTip("FMT_ValidFileOverflow");
    emit AutoNext();
}

void AddFolderItemDlg::OnBtnTargetClicked()
{
    const QString folder = BrowseForFolder(this, m_strTargetCaption);
    if (!folder.isEmpty())
        m_pEditTarget->setText(QDir::toNativeSeparators(folder));
}

void AddFolderItemDlg::ShowTip(const char* key)
{
    CustomMessageBox::MsgBox(this, GetLanguageText("FMT_Tip"), GetLanguageText(key), 0);
}

bool AddFolderItemDlg::CheckFolderInput()
{
    // Next is disabled while an import runs, and the page goes on by itself when it ends; a
    // check that still finds one running refuses quietly instead of using a stale result.
    if (m_pEditTarget == nullptr || IsImporting())
        return false;
    const QString target = m_pEditTarget->text();
    const char* refusal = nullptr;
    // Just the first failing test is reported. An empty task list passes OutputPathsFit and is
    // caught by the last test.
    if (target.isEmpty())
        refusal = "FMT_TargetDirEmptyTip";
    else if (!EnsureOutputFolder(target) || !OutputPathsFit(target))
        refusal = "FMT_TargetDirCreateFailTip";
    else if (m_vecItems.empty())
        refusal = "FMT_SourceFileNullTip";
    if (refusal == nullptr)
        return true;
    QString text = GetLanguageText(refusal);
    // When the import gave nothing at all, the refused files explain why, whichever refusal was
    // found above.
    if (m_vecItems.empty()) {
        for (const QString& line : ShownRefusedFiles(m_listRefused))
            text += QLatin1Char('\n') + line;
    }
    CustomMessageBox::MsgBox(this, GetLanguageText("FMT_Tip"), text, 0);
    return false;
}

QStringList AddFolderItemDlg::ShownRefusedFiles(const QStringList& refused)
{
    // A folder may hold many files that are no media at all: the first few tell the story.
    constexpr int kShownFiles = 5;
    QStringList shown = refused.mid(0, kShownFiles);
    // Of 12 refused files five are named and the extra line says 7; with exactly five there is no
    // extra line.
    if (refused.size() > kShownFiles)
        shown << GetLanguageText("FMT_MoreRefusedFiles").arg(refused.size() - kShownFiles);
    return shown;
}

bool AddFolderItemDlg::OutputPathsFit(const QString& target) const
{
    // Measured in UTF-8 bytes, not characters: a name with accented or Chinese letters reaches the
    // limit sooner than its length suggests. 255 bytes pass, 256 leave no room for the closing
    // zero.
    return std::all_of(m_vecItems.begin(), m_vecItems.end(), [&target](const ITEM_INFO& item) {
        return JoinOutputPath(target, QString::fromUtf8(item.szSrcName)).toUtf8().size() <
               kPathField;
    });
}

// Call it after CheckFolderInput has passed, since the result of the path conversion is not looked
// at here. The page keeps its tasks, so a later call with another target rewrites the paths.
void AddFolderItemDlg::GetFolderItems(std::vector<ITEM_INFO>* items)
{
    if (items == nullptr || m_pEditTarget == nullptr)
        return;
    const QString target = m_pEditTarget->text();
    for (ITEM_INFO& item : m_vecItems) {
        const QString output = JoinOutputPath(target, QString::fromUtf8(item.szSrcName));
        // Clears the whole field, so no tail of a longer earlier path stays behind the new one.
        std::memset(item.szDstPath, 0, sizeof(item.szDstPath));
        WideToAnsi(&output, item.szDstPath, kPathField);
    }
    *items = m_vecItems;
}
