/*
 * Runs the add-task wizard in one of four modes, with a stack that holds the mode's add page
 * followed by the parameter panel. The preview probe, import worker and stream page have to be
 * handed over before InitDialog, because BuildPages moves them into the pages. m_nStep carries the
 * progress: 0 is the add page, 1 the panel and 2 finished. Next checks the page on show and copies
 * its result into the dialog's records; at the last step the panel's choices are written into them
 * and FinishedAddTask is emitted, after which the getters hand out copies. Folder imports press
 * Next themselves and may be queued one behind another.
 */
#include "AddTaskDlg.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "AddFolderItemDlg.h"
#include "AddSingleItemDlg.h"
#include "CSkinButton.h"
#include "FilePreviewProbe.h"
#include "FolderImportWorker.h"
#include "LanguageTables.h"
#include "ParaSetWidget.h"

namespace {

struct ModeLook {
    const char* titleKey;
    const char* icon;
    QSize iconSize;
};

// Indexed directly by the mode in StyleButtons, so the rows must stay in the order of the mode
// values.
const ModeLook kLooks[] = {
    {"FMT_AddSingleFileTitle", ":/Quintar/Resources/single_file_logo.png", QSize(11, 13)},
    {"FMT_AddFolderTitle", ":/Quintar/Resources/folder_logo.png", QSize(16, 16)},
    {"FMT_AddStreamTitle", ":/Quintar/Resources/realadd/shishiliu_logo.png", QSize(14, 14)},
    {"FMT_ModifyItem", ":/Quintar/Resources/bendi/setting_logo.png", QSize(16, 16)},
};

// Without a sound track there is nothing to encode: such a file gets no audio target.
void DropAudioWhenSilent(ITEM_INFO& item)
{
    // Used for folder batches, where one set of panel choices is applied to many files: a silent
    // file would otherwise receive the audio target chosen for the others.
    if (item.stSrcPara.nAudioType != AUDIO_INDEX_NONE)
        return;
    item.stDstPara.nAudioType = AUDIO_INDEX_NONE;
    item.stDstPara.nSampleRate = 0;
    item.stDstPara.nAudioBitRate = 0;
    item.stDstPara.nChannels = 0;
}

}  // namespace

AddTaskDlg::AddTaskDlg(int mode, QWidget* parent) : QuintarDialog(parent), m_nMode(mode)
{
    // The file, stream and target records start as zeros, so a getter called before the wizard has
    // finished copies out defined values.
    std::memset(&m_stFileItem, 0, sizeof(m_stFileItem));
    std::memset(&m_stStreamItem, 0, sizeof(m_stStreamItem));
    std::memset(&m_stTargetPara, 0, sizeof(m_stTargetPara));
}

AddTaskDlg::~AddTaskDlg()
{
    ReleaseWidgets();
}

void AddTaskDlg::SetPreviewProbe(std::unique_ptr<FilePreviewProbe> probe)
{
    m_pPreview = std::move(probe);
}

void AddTaskDlg::SetImportWorker(std::unique_ptr<FolderImportWorker> worker)
{
    m_pWorker = std::move(worker);
}

void AddTaskDlg::SetStreamPage(StreamPageSlot page)
{
    // The page inside the slot belongs to the dialog from here on: either the stack takes it over
    // in BuildPages, or ReleaseWidgets deletes it.
    m_streamPage = std::move(page);
}

bool AddTaskDlg::InitDialog()
{
    // Also protects the table lookup in StyleButtons, which uses the mode as its index without
    // another check.
    if (m_nMode < MODE_FILE || m_nMode > MODE_MODIFY)
        return false;
    SetupFrame();
    setFixedSize(460, 500);
    m_pBtnBack = new CSkinButton(this);
    connect(m_pBtnBack, &QPushButton::clicked, this, &AddTaskDlg::OnBtnBackClicked);
    m_pBtnBack->hide();
    m_pBtnNext = new CSkinButton(this);
    connect(m_pBtnNext, &QPushButton::clicked, this, &AddTaskDlg::OnBtnNextClicked);
    m_pBtnCancel = new CSkinButton(this);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &AddTaskDlg::OnBtnCancelClicked);
    // Has no parent until it is added to the client layout below, so ReleaseWidgets must delete it
    // if building the pages fails.
    m_pStack = new QStackedWidget;
    // Runs after the buttons have been created, because the folder page connects its ImportRunning
    // signal to the Next button.
    if (!BuildPages()) {
        ReleaseWidgets();
        return false;
    }
    QHBoxLayout* bottom = GetBottomHLayout();
    bottom->setContentsMargins(0, 0, 15, 0);
    bottom->setSpacing(0);
    bottom->addStretch();
    bottom->addWidget(m_pBtnBack);
    bottom->addSpacing(10);
    bottom->addWidget(m_pBtnNext);
    bottom->addSpacing(10);
    bottom->addWidget(m_pBtnCancel);
    m_pClientLayout->setContentsMargins(0, 0, 0, 0);
    m_pClientLayout->addWidget(m_pStack);
    m_pStack->setCurrentIndex(m_nStep);
    CustomDialog::ConnectSignals();
    CustomDialog::InitBkgs();
    if (!StyleButtons()) {
        ReleaseWidgets();
        return false;
    }
    // This mode has no add page, so the panel is the stack's only page, at index 0. Starting at
    // step 1 makes the first press of Next finish the wizard. The caption is changed after
    // StyleButtons, which sets the one for the next step.
    if (m_nMode == MODE_MODIFY) {
        m_nStep = 1;
        CaptionNext("FMT_Finish");
    }
    return true;
}

bool AddTaskDlg::BuildPages()
{
    QWidget* addPage = nullptr;
    if (m_nMode == MODE_FILE) {
        // Pages are created without a parent and pass to the stack only at addWidget. When a step
        // fails before that, the member pointer set here lets ReleaseWidgets find the page and
        // delete it.
        m_pSingleItemDlg = new AddSingleItemDlg;
        m_pSingleItemDlg->SetPreviewProbe(std::move(m_pPreview));
        addPage = m_pSingleItemDlg;
        if (!m_pSingleItemDlg->InitDialog())
            return false;
    } else if (m_nMode == MODE_FOLDER) {
        m_pFolderItemDlg = new AddFolderItemDlg;
        addPage = m_pFolderItemDlg;
        // The folder page cannot work without an import worker, so the dialog is refused instead
        // of opening with a page that imports nothing.
        if (!m_pWorker)
            return false;
        m_pFolderItemDlg->SetImportWorker(std::move(m_pWorker));
        if (!m_pFolderItemDlg->InitDialog())
            return false;
        connect(m_pFolderItemDlg, &AddFolderItemDlg::AutoNext, this,
                &AddTaskDlg::OnFolderImportDone);
        // Next waits for the import; the page moves on by itself when it ends.
        connect(m_pFolderItemDlg, &AddFolderItemDlg::ImportRunning, m_pBtnNext,
                [this](bool running) { m_pBtnNext->setEnabled(!running); });
    } else if (m_nMode == MODE_STREAM) {
        m_pStreamItemDlg = m_streamPage.page;
        // Cleared because ReleaseWidgets deletes both the slot's page and m_pStreamItemDlg; with
        // two pointers left, the page would be deleted twice.
        m_streamPage.page = nullptr;
        addPage = m_pStreamItemDlg;
        if (addPage == nullptr || !m_streamPage.check || !m_streamPage.fill)
            return false;
    }
    if (addPage != nullptr)
        m_pStack->addWidget(addPage);
    m_pParaSetWidget = new ParaSetWidget;
    // Added after the add page, so in the three add modes the stack's index equals the step: 0 for
    // the add page and 1 for the panel.
    m_pStack->addWidget(m_pParaSetWidget);
    return m_pParaSetWidget->InitDialog();
}

bool AddTaskDlg::StyleButtons()
{
    const ModeLook& look = kLooks[m_nMode];
    SetIcon(look.iconSize, look.icon);
    SetTitleText(GetLanguageText(look.titleKey));
    if (m_pBtnBack == nullptr || m_pBtnNext == nullptr || m_pBtnCancel == nullptr)
        return false;
    m_pBtnBack->SetBitmap(":/Quintar/Resources/realadd/btns_3.png", false, false);
    SetButtonCaption(m_pBtnBack, GetLanguageText("FMT_LastStep"));
    m_pBtnNext->SetBitmap(":/Quintar/Resources/realadd/btns_1.png", false, false);
    CaptionNext("FMT_NextStep");
    m_pBtnCancel->SetBitmap(":/Quintar/Resources/realadd/btns_2.png", false, false);
    SetButtonCaption(m_pBtnCancel, GetLanguageText("FMT_Cancel"));
    return true;
}

void AddTaskDlg::CaptionNext(const char* key)
{
    SetButtonCaption(m_pBtnNext, GetLanguageText(key));
}

// Handles a half-built dialog as well as a complete one. It can run after a failed InitDialog and
// again from the destructor, so the page pointers are set to null.
void AddTaskDlg::ReleaseWidgets()
{
    // The stack owns the pages it took; a page that never reached it goes on its own.
    for (QWidget* page :
         {static_cast<QWidget*>(m_pSingleItemDlg), static_cast<QWidget*>(m_pFolderItemDlg),
          m_pStreamItemDlg, static_cast<QWidget*>(m_pParaSetWidget)}) {
        if (page != nullptr && (m_pStack == nullptr || m_pStack->indexOf(page) < 0))
            delete page;
    }
    delete m_streamPage.page;
    m_streamPage.page = nullptr;
    // Comes after the loop above, which still asks the stack which pages it holds. Deleting the
    // stack deletes those pages with it.
    DeleteAndForget(m_pStack);
    m_pSingleItemDlg = nullptr;
    m_pFolderItemDlg = nullptr;
    m_pStreamItemDlg = nullptr;
    m_pParaSetWidget = nullptr;
    DeleteAndForget(m_pBtnBack);
    DeleteAndForget(m_pBtnNext);
}

void AddTaskDlg::SetExistingTasks(std::vector<ITEM_INFO>* fileTasks,
                                  std::vector<STREAM_ITEM_INFO>* streamTasks, int pendingFileTasks)
{
    // Has an effect only after InitDialog, which creates the panel.
    if (m_pParaSetWidget == nullptr)
        return;
    m_pParaSetWidget->SetExistingTasks(fileTasks, streamTasks);
    if (m_pFolderItemDlg != nullptr) {
        // Tasks already listed and those still pending both use up room, and a negative pending
        // count is taken as 0. With 3 listed and 2 pending, kMaxFileTasks - 5 slots stay free, and
        // never fewer than 0.
        const int existing = (fileTasks != nullptr ? static_cast<int>(fileTasks->size()) : 0) +
                             std::max(0, pendingFileTasks);
        m_nFreeSlots = std::max(0, kMaxFileTasks - existing);
        m_nHandedOver = 0;
        m_pFolderItemDlg->SetCapacity(m_nFreeSlots);
    }
}

void AddTaskDlg::SetModifyPara(const MEDIA_PARA* source, const MEDIA_PARA* target)
{
    if (m_pParaSetWidget != nullptr)
        m_pParaSetWidget->SetModifyPara(source, target);
}

void AddTaskDlg::ImportFiles(const QStringList& paths)
{
    if (m_pFolderItemDlg == nullptr)
        return;
    // The second condition keeps the order of arrival: between the end of one import and the start
    // of the next queued one, nothing is importing, and a new batch would otherwise overtake those
    // waiting.
    if (m_pFolderItemDlg->IsImporting() || !m_queuedImports.isEmpty()) {
        m_queuedImports.append(paths);
        return;
    }
    StartBatch(paths);
}

void AddTaskDlg::StartBatch(const QStringList& paths)
{
    // A finished batch leaves the step at 2. Back at 0, the Next that follows the import's end
    // passes through the folder check again.
    m_nStep = 0;
    // A batch queued behind another counts the records that one handed over after the window's
    // count, so queued batches together never pass the cap.
    m_pFolderItemDlg->SetCapacity(std::max(0, m_nFreeSlots - m_nHandedOver));
    // Files added without the wizard on show go to the default folder as the settings say now.
    m_pFolderItemDlg->UseDefaultTarget();
    m_pFolderItemDlg->ImportFiles(paths);
}

void AddTaskDlg::OnFolderImportDone()
{
    // Counted before Next, which emits FinishedAddTask. A listener that calls SetExistingTasks
    // there resets this count, and adding the batch afterwards would count it a second time.
    m_nHandedOver += m_pFolderItemDlg->ImportedCount();
    OnBtnNextClicked();
    if (!m_queuedImports.isEmpty()) {
        // Started once this import's finish has been handled by everyone listening.
        QTimer::singleShot(0, this, [this] {
            // Both conditions are tested again because a batch may have started, or the queue may
            // have been emptied, before the timer fires. If an import is running, its own end
            // looks at the queue again.
            if (!m_queuedImports.isEmpty() && !m_pFolderItemDlg->IsImporting()) {
                StartBatch(m_queuedImports.takeFirst());
            }
        });
    }
}

void AddTaskDlg::OnBtnNextClicked()
{
    if (m_pStack == nullptr || m_pBtnBack == nullptr || m_pBtnNext == nullptr)
        return;
    // Raised before the checks because CheckFolderPage calls this method again from inside: that
    // inner call goes from step 1 to step 2 while the outer one is still waiting. A refused check
    // takes its own increase back.
    ++m_nStep;
    if (m_nStep == 1) {
        if (!CheckAddPage()) {
            --m_nStep;
            return;
        }
        // After such an inner call the step may already be 2 although the last page has index 1;
        // min(2, 1) keeps the index valid.
        m_pStack->setCurrentIndex(std::min(m_nStep, m_pStack->count() - 1));
        m_pBtnBack->show();
        CaptionNext("FMT_Finish");
    } else if (m_nStep == 2) {
        if (!RunParameterStep()) {
            --m_nStep;
            return;
        }
        // The dialog is accepted before listeners collect the records. In folder mode this can run
        // inside an outer Next call that still uses the members afterwards, so a listener must not
        // delete the dialog directly from the signal.
        accept();
        emit FinishedAddTask();
    } else {
        // Reached by a Next after the wizard has finished; the step goes back to 2 and nothing is
        // emitted again.
        --m_nStep;
    }
}

void AddTaskDlg::OnBtnBackClicked()
{
    if (m_pStack == nullptr || m_pBtnNext == nullptr || m_pBtnBack == nullptr || m_nStep <= 0)
        return;
    // Only the step and the page change. The panel keeps its values, and FillPanelFor decides on
    // the next pass whether they still suit the source.
    --m_nStep;
    m_pStack->setCurrentIndex(m_nStep);
    CaptionNext("FMT_NextStep");
    m_pBtnBack->hide();
}

void AddTaskDlg::OnBtnCancelClicked()
{
    emit rejected();
    close();
}

bool AddTaskDlg::CheckAddPage()
{
    if (m_pParaSetWidget == nullptr)
        return false;
    switch (m_nMode) {
        case MODE_FILE:
            return CheckFilePage();
        case MODE_FOLDER:
            return CheckFolderPage();
        case MODE_STREAM:
            return CheckStreamPage();
        default:
            return true;
    }
}

void AddTaskDlg::FillPanelFor(const QString& identity, const MEDIA_PARA& source,
                              const MEDIA_PARA& target)
{
    // The same source again keeps the user's choices on the panel; another one refills it, so
    // the resolution check and the audio choices follow the source actually added.
    if (!m_strSourceIdentity.isEmpty() &&
        m_strSourceIdentity.compare(identity, Qt::CaseInsensitive) == 0)
        return;
    // The first source always gets here, as the stored identity is still empty. Identities
    // differing only in letter case count as one source, so "C:/A.mp4" and "c:/a.mp4" do not
    // refill the panel.
    m_pParaSetWidget->SetMediaPara(&source, &target);
    m_strSourceIdentity = identity;
    m_pParaSetWidget->RefreshControls();
}

bool AddTaskDlg::CheckFilePage()
{
    if (!m_pSingleItemDlg->CheckSingleFileInput())
        return false;
    // The record is fetched anew each time this page is left, target parameters included. The
    // choices made on the panel enter it only in RunParameterStep.
    m_pSingleItemDlg->GetFileItemInfo(&m_stFileItem);
    FillPanelFor(QString::fromUtf8(m_stFileItem.szSrcPath), m_stFileItem.stSrcPara,
                 m_stFileItem.stDstPara);
    return true;
}

bool AddTaskDlg::CheckStreamPage()
{
    if (!m_streamPage.check())
        return false;
    // Asked for only after the check has passed. BuildPages has already refused a slot that lacks
    // either callback, so both can be called here.
    m_streamPage.fill(&m_stStreamItem);
    FillPanelFor(
        QString::fromUtf8(m_stStreamItem.szIpAddress) + QString::number(m_stStreamItem.nPort),
        m_stStreamItem.stSrcPara, m_stStreamItem.stDstPara);
    return true;
}

bool AddTaskDlg::CheckFolderPage()
{
    if (!m_pFolderItemDlg->CheckFolderInput())
        return false;
    // Drops the previous batch, so GetFolderItemList hands out only the files of the latest one.
    m_vecFolderItems.clear();
    m_pFolderItemDlg->GetFolderItems(&m_vecFolderItems);
    // With no imported file there is nothing to fill the panel from, and the wizard simply moves
    // on to it without finishing by itself.
    if (m_vecFolderItems.empty())
        return true;
    // Each batch fills the panel anew. Its source is a file with sound when the batch has one, so
    // one silent file never takes the audio from the others.
    const auto withAudio = std::find_if(
        m_vecFolderItems.begin(), m_vecFolderItems.end(),
        [](const ITEM_INFO& item) { return item.stSrcPara.nAudioType != AUDIO_INDEX_NONE; });
    // For a batch of silent, with sound, with sound, the second file is the model; if all are
    // silent, it is the first.
    const ITEM_INFO& model = withAudio != m_vecFolderItems.end() ? *withAudio : m_vecFolderItems[0];
    m_pParaSetWidget->SetMediaPara(&model.stSrcPara, &model.stDstPara);
    m_strSourceIdentity = QString::fromUtf8(model.szSrcPath);
    m_pParaSetWidget->RefreshControls();
    // Goes straight on to the finishing step with the values just filled in. If the panel refuses
    // them, the step stays at 1, and the outer Next shows the panel so that the user can correct
    // them.
    OnBtnNextClicked();
    return true;
}

bool AddTaskDlg::RunParameterStep()
{
    if (!m_pParaSetWidget->CheckPara(m_nMode))
        return false;
    switch (m_nMode) {
        case MODE_FILE:
            m_pParaSetWidget->GetTargetPara(&m_stFileItem.stSrcPara, &m_stFileItem.stDstPara);
            break;
        case MODE_FOLDER:
            // The panel is asked once per file with that file's own source parameters. The silent
            // check has to follow, since GetTargetPara writes the target that it clears.
            for (ITEM_INFO& item : m_vecFolderItems) {
                m_pParaSetWidget->GetTargetPara(&item.stSrcPara, &item.stDstPara);
                DropAudioWhenSilent(item);
            }
            break;
        case MODE_STREAM:
            m_pParaSetWidget->GetTargetPara(&m_stStreamItem.stSrcPara, &m_stStreamItem.stDstPara);
            break;
        default:
            // There is no task record in modify mode, so only the target parameters are kept, for
            // GetTargetPara to hand out.
            m_pParaSetWidget->GetTargetPara(&m_stTargetPara);
            break;
    }
    return true;
}

void AddTaskDlg::GetFileItemInfo(ITEM_INFO* out)
{
    if (out != nullptr)
        *out = m_stFileItem;
}

void AddTaskDlg::GetStreamItemInfo(STREAM_ITEM_INFO* out)
{
    if (out != nullptr)
        *out = m_stStreamItem;
}

void AddTaskDlg::GetFolderItemList(std::vector<ITEM_INFO>* out)
{
    if (out != nullptr)
        *out = m_vecFolderItems;
}

QStringList AddTaskDlg::GetRefusedFiles() const
{
    // Only the folder page collects refused files; in the other modes, or once the pages are
    // released, the list is empty.
    return m_pFolderItemDlg != nullptr ? m_pFolderItemDlg->RefusedFiles() : QStringList();
}

void AddTaskDlg::GetTargetPara(MEDIA_PARA* out)
{
    if (out != nullptr)
        *out = m_stTargetPara;
}
