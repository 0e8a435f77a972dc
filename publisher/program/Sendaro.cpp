/*
 * Builds the main window and passes messages between its parts. Init settles language and skin,
 * then creates the widgets, lays them out and connects them; the later steps use the widgets made
 * by the first. A request from a dialog arrives in OnPublic, which numbers it, asks for a table
 * row and starts the task in the supervisor. The supervisor's reports come back as signals and are
 * passed on to the table or shown as a box.
 */
#include "Sendaro.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QVBoxLayout>

#include "CDeskTopFileDlg.h"
#include "CLanguageParser.h"
#include "CLocalFileDlg.h"
#include "CPlayHelper.h"
#include "CSkinButton.h"
#include "CStreamFileDlg.h"
#include "CreateIfMissing.h"
#include "NonModalMessageBox.h"
#include "ProgramFolder.h"
#include "PublisherText.h"
#include "ResultBoxQueue.h"
#include "SkinManager.h"
#include "SkinRole.h"
#include "TaskResultMessage.h"
#include "WidgetCtrlArea.h"
#include "WidgetDataArea.h"
#include "probe/TaskHelpers.h"

namespace {

constexpr int kWindowRole = 24;
constexpr int kIconGroup = 23;
constexpr int kIconItem = 10;

// The settings the player writes in the user's folder, else those installed with the program.
QString GlobalConfigPath()
{
    // A file in the data folder wins by merely existing. If it then cannot be read,
    // ReadGlobalConfig turns to the system language and does not try the installed file.
    const QString saved =
        CPlayHelper::LinkFolderAndFileName(pendula::GetProgramDataFolder(), "GlobalConfig.xml");
    return QFileInfo::exists(saved) ? saved
                                    : CPlayHelper::LinkFolderAndFileName(
                                          pendula::GetProgramFolder(), "GlobalConfig.xml");
}

}  // namespace

Sendaro::Sendaro(QWidget* parent, TaskSupervisor::ThreadFactory makeThread)
    : CustomDialog(parent),
      m_resultBoxes(new ResultBoxQueue(this)),
      m_tasks(std::make_unique<TaskSupervisor>(std::move(makeThread)))
{
}

Sendaro::~Sendaro()
{
    Release();
}

bool Sendaro::Init(bool languageGiven, int language, int skin)
{
    // A language index of 0 or more comes with its skin and skips the settings file; a missing or
    // negative one, such as -1, has both values read by ReadGlobalConfig.
    if (languageGiven && language >= 0) {
        m_globalCfg.language = language;
        m_globalCfg.skin = skin;
    } else {
        ReadGlobalConfig();
    }
    CLanguageParser* parser = CLanguageParser::GetInstance();
    if (parser == nullptr)
        return false;
    // The strings are loaded before the widgets are built, since InitBkgs already asks for the
    // title text.
    parser->LoadStringFile(m_globalCfg.language);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    resize(729, 486);
    // The first step that fails ends the chain, and Release then deletes what the earlier steps
    // had created.
    if (!SetupUI() || !InitBkgs() || !CreateLayout() || !ConnectSignals()) {
        Release();
        return false;
    }
    ReTranslateUI(this);
    SetAllowEscClose(false);
    SkinManager* skinManager = SkinManager::GetInstance();
    if (skinManager == nullptr)
        return false;
    // Registered before ChangeSkin, so that the window is already an observer when the skin is
    // chosen; Release unregisters it.
    skinManager->AddObserver(this);
    skinManager->ChangeSkin(m_globalCfg.skin);
    return true;
}

bool Sendaro::ReadGlobalConfig()
{
    m_globalCfg.language = 1;
    m_globalCfg.skin = 0;
    GlobalCfgHelper helper;
    if (!helper.ReadConfigFile(GlobalConfigPath(), &m_globalCfg)) {
        // Without a readable file the language is 0 for a Chinese system set to China and 1 for
        // the rest: zh_CN gives 0, zh_TW and en_US give 1.
        const QLocale system = QLocale::system();
        m_globalCfg.language =
            system.language() == QLocale::Chinese && system.territory() == QLocale::China ? 0 : 1;
        m_globalCfg.skin = 0;
    }
    return true;
}

bool Sendaro::SetupUI()
{
    if (!CustomDialog::SetupUI(this))
        return false;
    if (!CreateIfMissing(m_pCtrlArea, this) || !CreateIfMissing(m_pDataArea, this))
        return false;
    m_pCtrlArea->setObjectName("m_pCtrlArea");
    m_pDataArea->setObjectName("m_pDataArea");
    // The shared base type lets one loop set up the three dialogs. A dialog that could not be
    // created becomes null here and fails the check in the loop.
    const struct {
        NewTaskDlg* dialog;
        int width;
    } dialogs[] = {{CreateIfMissing(m_pLocalFileDlg, this) ? m_pLocalFileDlg : nullptr, 500},
                   {CreateIfMissing(m_pStreamFileDlg, this) ? m_pStreamFileDlg : nullptr, 500},
                   {CreateIfMissing(m_pDeskTopFileDlg, this) ? m_pDeskTopFileDlg : nullptr, 650}};
    for (const auto& entry : dialogs) {
        if (entry.dialog == nullptr || !entry.dialog->Init())
            return false;
        entry.dialog->setFixedSize(entry.width, 280);
        entry.dialog->hide();
    }
    if (!m_pCtrlArea->Init() || !m_pDataArea->Init())
        return false;
    // A window of its own size: it is resized, never maximized by the title bar.
    m_pBtnMaximize->hide();
    m_pModalBtnsContainer->hide();
    return true;
}

bool Sendaro::InitBkgs()
{
    if (!CustomDialog::InitBkgs())
        return false;
    const QString title = PublisherText("IDS_Global_Sendaro", "Sendaro");
    SetTitleText(title);
    setWindowTitle(title);
    if (m_pLabelIcon == nullptr)
        return false;
    m_pLabelIcon->setFixedSize(18, 18);
    return true;
}

bool Sendaro::CreateLayout()
{
    if (!CreateIfMissing(m_pWindowLayout))
        return false;
    m_pWindowLayout->addSpacing(11);
    m_pWindowLayout->addWidget(m_pCtrlArea);
    m_pWindowLayout->addSpacing(19);
    m_pWindowLayout->addWidget(m_pDataArea);
    m_pWindowLayout->addSpacing(15);
    m_pWindowLayout->setContentsMargins(1, 0, 1, 0);
    // The client widget takes ownership of the layout and becomes the parent of both areas.
    GetClientWidget()->setLayout(m_pWindowLayout);
    return true;
}

bool Sendaro::ConnectSignals()
{
    if (!CustomDialog::ConnectSignals())
        return false;
    // Each connect yields a handle that is false on failure, so the chain stops at the first
    // connection that cannot be made. Delete and clear go from the toolbar straight to the table,
    // while starting and stopping a task passes through this window to the supervisor.
    const bool connected =
        connect(m_pCtrlArea, &WidgetCtrlArea::SigAddTask, this, &Sendaro::OnShowDlg) &&
        connect(m_pCtrlArea, &WidgetCtrlArea::SigDel, m_pDataArea, &WidgetDataArea::OnDelItem) &&
        connect(m_pCtrlArea, &WidgetCtrlArea::SigClear, m_pDataArea, &WidgetDataArea::OnClear) &&
        connect(m_pLocalFileDlg, &NewTaskDlg::SigPublic, this, &Sendaro::OnPublic) &&
        connect(m_pDeskTopFileDlg, &NewTaskDlg::SigPublic, this, &Sendaro::OnPublic) &&
        connect(m_pStreamFileDlg, &NewTaskDlg::SigPublic, this, &Sendaro::OnPublic) &&
        connect(m_pDataArea, &WidgetDataArea::SigStartTask, this, &Sendaro::OnStartTask) &&
        connect(m_pDataArea, &WidgetDataArea::SigStopTask, this, &Sendaro::OnStopTask) &&
        connect(m_pDataArea, &WidgetDataArea::SigRestartTask, this, &Sendaro::OnRestartTask) &&
        connect(this, &Sendaro::SigUpdateTaskState, m_pDataArea, &WidgetDataArea::OnUpdateTable) &&
        connect(this, &Sendaro::SigAddItem, m_pDataArea, &WidgetDataArea::OnAddItem) &&
        connect(m_pDataArea, &WidgetDataArea::SigTaskCountZero, m_pCtrlArea,
                &WidgetCtrlArea::OnCtrlDisable) &&
        connect(m_tasks.get(), &TaskSupervisor::SigUpdateTask, this, &Sendaro::OnUpdateTaskTable) &&
        connect(m_tasks.get(), &TaskSupervisor::SigDetRet, this, &Sendaro::OnDetRet) &&
        connect(m_tasks.get(), &TaskSupervisor::SigDesktopTaskEnded, this,
                &Sendaro::SigDelDeskTask);
    if (!connected)
        return false;
    // Every screen, also one plugged in later, reports its changes of resolution.
    const auto watch = [this](QScreen* screen) {
        // The index is looked up when the signal comes, because positions in the list shift as
        // screens come and go. The captured pointer is valid then, as the screen itself is the
        // sender.
        connect(screen, &QScreen::geometryChanged, this, [this, screen] {
            On_ScreenResized(static_cast<int>(QGuiApplication::screens().indexOf(screen)));
        });
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, watch);
    return true;
}

void Sendaro::ReTranslateUI(QDialog* dialog)
{
    if (dialog != nullptr)
        CustomDialog::ReTranslateUI(dialog);
}

void Sendaro::Release()
{
    // Runs after a failed Init and again in the destructor, so it has to cope with members that
    // are already gone or were never created.
    DeleteAndNull(m_pCtrlArea, m_pDataArea, m_pLocalFileDlg, m_pStreamFileDlg, m_pDeskTopFileDlg,
                  m_pWindowLayout);
    ForgetSkin(this);
}

void Sendaro::UpdateSkin()
{
    CustomDialog::UpdateSkin();
    SkinManager* skin = SkinManager::PeekInstance();
    if (skin == nullptr)
        return;
    ApplyRoleStyleSheet(this, kWindowRole);
    // Without an icon path from the skin, the previous icon stays.
    const QString icon = skin->GetOtherResPath(kIconGroup, kIconItem);
    if (!icon.isEmpty() && m_pLabelIcon != nullptr)
        SetIcon(QSize(18, 18), icon);
}

template <typename Dialog>
void Sendaro::RunDialog(Dialog* dialog)
{
    // exec runs a nested event loop, so another request can arrive while the dialog is open; it is
    // dropped here, before ResetForShow is called on the open dialog.
    if (dialog == nullptr || dialog->isVisible())
        return;
    dialog->ResetForShow();
    dialog->exec();
}

void Sendaro::OnShowDlg(EFILEITEMTYPE kind)
{
    switch (kind) {
        case mediaprobe::FILE_ITEM_LOCAL_FILE:
            RunDialog(m_pLocalFileDlg);
            break;
        case mediaprobe::FILE_ITEM_NET_STREAM:
            RunDialog(m_pStreamFileDlg);
            break;
        case mediaprobe::FILE_ITEM_DESKTOP:
            // Checked before the dialog opens, so the user gets the message instead of filling in
            // a request for a second desktop task.
            if (m_tasks->TaskCount(mediaprobe::FILE_ITEM_DESKTOP) > 0) {
                NonModalMessageBox::MsgBox(
                    this, QString(), PublisherText("IDS_ONE_DESKTASK_SUPPORT", "Not Support"));
                return;
            }
            RunDialog(m_pDeskTopFileDlg);
            break;
        default:
            break;
    }
}

void Sendaro::OnPublic(int kind, int publishType, QString taskName, QString source, QString urlName)
{
    const int taskId = mediaprobe::NextTaskId();
    // The row is requested before the task starts, so that reports sent during Start already have
    // a row to update.
    emit SigAddItem(kind, taskId, taskName, publishType, urlName);
    m_tasks->Start(taskId,
                   TaskSupervisor::TaskSource{kind, publishType, taskName, source, urlName});
}

void Sendaro::OnRestartTask(int taskId)
{
    m_tasks->Restart(taskId);
}

void Sendaro::OnStartTask(int taskId)
{
    m_tasks->Resume(taskId);
}

void Sendaro::OnStopTask(int taskId, bool remove)
{
    if (remove)
        m_tasks->Remove(taskId);
    else
        m_tasks->Pause(taskId);
}

void Sendaro::OnUpdateTaskTable(STTASKINFO info)
{
    emit SigUpdateTaskState(info);
}

void Sendaro::OnDetRet(int code)
{
    QString title;
    QString text;
    // A code without a message shows no box.
    if (TaskResultMessage(code, &title, &text))
        m_resultBoxes->Show(title, text);
}

void Sendaro::On_ScreenResized(int)
{
    // Without a desktop task the change is ignored. The screen's index plays no part, so the
    // message is the same whichever screen changed.
    if (m_tasks->TaskCount(mediaprobe::FILE_ITEM_DESKTOP) == 0)
        return;
    NonModalMessageBox::MsgBox(
        this, PublisherText("IDS_Global_Information", "Information"),
        PublisherText("IDS_RVH_PUB_D_DESK_SCREEN_RESIZE", "The screen resolution is changed"));
}

void Sendaro::closeEvent(QCloseEvent* event)
{
    CustomDialog::closeEvent(event);
    // The stops go out before the supervisor is asked to end the server. The pointer can be null,
    // since SetupUI creates the area and Release deletes it.
    if (m_pDataArea != nullptr)
        m_pDataArea->StopAllTasks();
    m_tasks->StopServerWhenIdle();
}
