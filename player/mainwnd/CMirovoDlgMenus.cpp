// The main menu with its open and language sub-menus, the open button's menu and the play-mode
// menu. Entries only trigger slots of the main window.
#include <QActionGroup>
#include <QPushButton>

#include "AboutDlg.h"
#include "CLanguageParser.h"
#include "CMirovoDlg.h"
#include "LanguageText.h"
#include "MenuEntries.h"
#include "QMenuEx.h"

namespace {
// The parent owns the menu and deletes it; the object name lets style sheets address it.
QMenu* MakeMenu(QWidget* parent, const char* name)
{
    auto* menu = new QMenuEx(parent);
    menu->setObjectName(name);
    return menu;
}
}  // namespace

// Builds the menus with mostly empty texts, which RetranslateMenus fills in. It has to run before
// ConnectMenus, AddDialogEntriesToMainMenu and SetPlayMode, which use the actions and groups made
// here.
bool CMirovoDlg::CreateMenus()
{
    m_pMainMenu = MakeMenu(this, "m_pMainMenu");
    m_pOpenMenu = MakeMenu(this, "m_pOpenMenu");
    m_pLanguageMenu = MakeMenu(this, "m_pLanguageMenu");
    m_pPlayModeMenu = MakeMenu(this, "m_pPlayModeMenu");
    m_pActOpenFile = m_pOpenMenu->addAction(QString());
    m_pActOpenFolder = m_pOpenMenu->addAction(QString());
    m_pActOpenURL = m_pOpenMenu->addAction(QString());
    m_pMainMenu->addMenu(m_pOpenMenu);
    m_pMainMenu->addMenu(m_pLanguageMenu);
    m_pActAbout = m_pMainMenu->addAction(QString());

    // An action group is exclusive by default, so checking one language unchecks the previous one.
    m_pLanguageGroup = new QActionGroup(this);
    // Without a list of installed languages the interface is English, and the menu says so.
    std::vector<LanguageInfo> languages = m_config.Languages;
    // Only the local copy gets the fallback entry; the configured list stays empty.
    if (languages.empty())
        languages.push_back(LanguageInfo{1, LanguageName(1)});
    for (const LanguageInfo& language : languages) {
        QAction* action = m_pLanguageMenu->addAction(language.name);
        action->setCheckable(true);
        action->setChecked(language.id == m_config.setting.Language);
        action->setData(language.id);
        m_pLanguageGroup->addAction(action);
    }

    m_pPlayModeGroup = new QActionGroup(this);
    // The order matters: RetranslateMenus labels these actions by position, while the mode itself
    // travels in the action's data.
    for (int mode = 1; mode <= 4; ++mode) {
        QAction* action = m_pPlayModeMenu->addAction(QString());
        action->setCheckable(true);
        action->setChecked(mode == m_nPlayMode);
        action->setData(mode);
        m_pPlayModeGroup->addAction(action);
    }
    return true;
}

// Meant to run once, as a second call would connect each signal again and run its slot twice.
bool CMirovoDlg::ConnectMenus()
{
    connect(m_pBtnMainMenu, &QPushButton::clicked, this, &CMirovoDlg::On_ShowMainMenu);
    connect(m_pBtnPlayMode, &QPushButton::clicked, this, &CMirovoDlg::On_ShowPlayModeMenu);
    connect(m_pActOpenFile, &QAction::triggered, this, &CMirovoDlg::On_OpenFiles);
    connect(m_pActOpenFolder, &QAction::triggered, this, &CMirovoDlg::On_OpenFolder);
    // Queued: the dialog opens after the menu has closed.
    connect(m_pActOpenURL, &QAction::triggered, this, &CMirovoDlg::On_OpenURL,
            Qt::QueuedConnection);
    connect(m_pActAbout, &QAction::triggered, this, &CMirovoDlg::On_ShowAboutDlg);
    // triggered() comes from a user's choice and not from setChecked(), so the check marks
    // SetPlayMode sets do not call it again.
    connect(m_pPlayModeGroup, &QActionGroup::triggered, this,
            [this](QAction* action) { SetPlayMode(action->data().toInt()); });
    connect(m_pLanguageGroup, &QActionGroup::triggered, this, &CMirovoDlg::On_SwitchLanguage);
    return true;
}

bool CMirovoDlg::RetranslateMenus()
{
    m_pOpenMenu->setTitle(LanguageText("IDS_Global_Open", "Open"));
    m_pLanguageMenu->setTitle(LanguageText("IDS_MainWnd_Language", "Language"));
    m_pPlayModeMenu->setTitle(LanguageText("IDS_MainWnd_PlayMode", "Play Mode"));
    m_pActOpenFile->setText(LanguageText("IDS_Global_OpenFile", "Open File"));
    m_pActOpenFolder->setText(LanguageText("IDS_Global_OpenFolder", "Open Folder"));
    m_pActOpenURL->setText(LanguageText("IDS_Global_OpenURL", "Open URL"));
    m_pActAbout->setText(LanguageText("IDS_Global_About", "About"));
    const char* modes[][2] = {{"IDS_MainWnd_SinglePlay", "Single Play"},
                              {"IDS_MainWnd_ListPlay", "Playlist Order"},
                              {"IDS_MainWnd_SingleRepeat", "Loop Single File"},
                              {"IDS_MainWnd_ListRepeat", "Loop Playlist"}};
    // Actions come back in the order they were added, so index i is mode i + 1: mode 3 is
    // actions[2], "Loop Single File". A further mode needs its own row in the table above, or this
    // loop reads past its end.
    const QList<QAction*> actions = m_pPlayModeGroup->actions();
    for (int i = 0; i < actions.size(); ++i)
        actions[i]->setText(LanguageText(modes[i][0], modes[i][1]));
    // This action must already exist; AddDialogEntriesToMainMenu creates it if nothing else has.
    m_pActUserManual->setText(LanguageText("IDS_Global_UserManual", "User Manual"));
    RetranslateLanguageMenu();
    menuentries::RelabelEntries(this);
    return true;
}

// "Setting" and "User Manual", between the language menu and "About".
bool CMirovoDlg::AddDialogEntriesToMainMenu()
{
    if (m_pActUserManual == nullptr)
        m_pActUserManual = new QAction(this);
    // Both go in before "About", so the call order is the menu order: Open, Language, Setting,
    // User Manual, About.
    m_pMainMenu->insertAction(m_pActAbout, m_pActSetting);
    m_pMainMenu->insertAction(m_pActAbout, m_pActUserManual);
    return true;
}

bool CMirovoDlg::SetPlayMode(int mode)
{
    // A mode outside 1 to 4 is refused and the current one stays.
    if (mode < 1 || mode > 4)
        return false;
    m_nPlayMode = mode;
    // The marks are set here as well because the mode can change without a click in this menu.
    for (QAction* action : m_pPlayModeGroup->actions())
        action->setChecked(action->data().toInt() == mode);
    On_UpdateCtrlsState();
    return true;
}

bool CMirovoDlg::On_ChangeLanguage(int language)
{
    // The table is loaded first, so a failed load leaves the language setting and the displayed
    // texts as they were.
    if (!CLanguageParser::GetInstance()->LoadStringFile(language))
        return false;
    m_config.setting.Language = language;
    return RetranslateUi();
}

bool CMirovoDlg::On_ShowAboutDlg()
{
    // The dialog lives on the stack and exec() blocks until it closes; true means it was shown,
    // whatever the user pressed.
    AboutDlg dlg(this);
    if (!dlg.Init())
        return false;
    dlg.resize(350, 200);
    dlg.exec();
    return true;
}
