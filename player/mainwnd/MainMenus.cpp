/*
 * Builds the main menu, its open and language sub-menus and the separate play-mode menu, and turns
 * clicks on their entries into signals. An entry's identity travels as its action data, a language
 * id or a play mode, and never as its text. The open, play-mode and "About" entries are created
 * without text, so Retranslate has to run before they are readable. The show functions bring
 * checks and enabled states up to date just before the menu pops up, so no state needs to be
 * pushed here while the menus are closed.
 */
#include "MainMenus.h"

#include <QAction>
#include <QActionGroup>

#include "LanguageText.h"
#include "QMenuEx.h"

namespace {
// The parent owns the menu; the object name lets a style sheet select it.
QMenu* MakeMenu(QWidget* parent, const char* name)
{
    auto* menu = new QMenuEx(parent);
    menu->setObjectName(name);
    return menu;
}

// One known language: LanguageName looks it up by `id` and hands `key` to LanguageText with `name`
// as the default text.
struct LanguageRow {
    int id;
    const char* key;
    const char* name;
};

// The language menu's names; each shows in its own language.
const LanguageRow kLanguages[] = {
    {0, "IDS_MainWnd_LangChinese_SI", "简体中文"}, {1, "IDS_MainWnd_LangEnglish", "English"},
    {2, "IDS_MainWnd_LangRussian", "Russian"},     {4, "IDS_MainWnd_LangBulgarian", "Bulgarian"},
    {5, "IDS_MainWnd_LangHungarian", "Hungarian"}, {7, "IDS_MainWnd_LangGerman", "German"},
    {8, "IDS_MainWnd_LangItalian", "Italian"},     {9, "IDS_MainWnd_LangCzech", "Czech"},
    {11, "IDS_MainWnd_LangFrance", "Français"},    {12, "IDS_MainWnd_LangPolish", "Polski"},
    {13, "IDS_MainWnd_LangDutch", "Nederlands"},   {14, "IDS_MainWnd_LangPortuguese", "Portuguese"},
    {15, "IDS_MainWnd_LangSpanish", "Español"},    {17, "IDS_MainWnd_LangDanish", "Dansk"},
    {24, "IDS_MainWnd_LangTurkish", "Turkish"},    {26, "IDS_MainWnd_LangChinese_TR", "繁體中文"},
    {27, "IDS_MainWnd_LangThai", "ภาษาไทย"},       {29, "IDS_MainWnd_LangJapanese", "日本語"},
};

// Folds play modes onto the four entries: 2, 3 and 4 stay as they are, while 0, 7 or -1 become 1,
// so one entry is always there to check.
int ListedPlayMode(int mode)
{
    return mode >= 2 && mode <= 4 ? mode : 1;
}
}  // namespace

// Members are initialised in the order the class declares them, so m_pOpenMenu has to stay
// declared before the three open actions that are added to it here.
MainMenus::MainMenus(QWidget* window, std::vector<LanguageInfo> languages, int language,
                     int playMode)
    : QObject(window),
      m_pMainMenu(MakeMenu(window, "m_pMainMenu")),
      m_pOpenMenu(MakeMenu(window, "m_pOpenMenu")),
      m_pLanguageMenu(MakeMenu(window, "m_pLanguageMenu")),
      m_pPlayModeMenu(MakeMenu(window, "m_pPlayModeMenu")),
      m_pActOpenFile(m_pOpenMenu->addAction(QString())),
      m_pActOpenFolder(m_pOpenMenu->addAction(QString())),
      m_pActOpenURL(m_pOpenMenu->addAction(QString())),
      m_pActAbout(nullptr),
      m_pLanguageGroup(new QActionGroup(window)),
      m_pPlayModeGroup(new QActionGroup(window))
{
    // The play-mode menu is not added to the main menu; it only opens by itself or inside another
    // menu.
    m_pMainMenu->addMenu(m_pOpenMenu);
    m_pMainMenu->addMenu(m_pLanguageMenu);
    // "About" is also the anchor that InsertAboveAbout places entries in front of.
    m_pActAbout = m_pMainMenu->addAction(QString());

    // Without a list of installed languages the interface is English, and the menu says so.
    if (languages.empty())
        languages.push_back(LanguageInfo{1, LanguageName(1)});
    // If no entry has the id `language`, none starts checked. The id stored as data is what later
    // relabels the entry and finds it again.
    for (const LanguageInfo& entry : languages) {
        QAction* action = m_pLanguageMenu->addAction(entry.name);
        action->setCheckable(true);
        action->setChecked(entry.id == language);
        action->setData(entry.id);
        // A QActionGroup is exclusive by default, so checking one language clears the one checked
        // before.
        m_pLanguageGroup->addAction(action);
    }
    // The entries join the group in the order of modes 1 to 4, which Retranslate relies on when it
    // picks their texts by position.
    for (int mode = 1; mode <= 4; ++mode) {
        QAction* action = m_pPlayModeMenu->addAction(QString());
        action->setCheckable(true);
        action->setChecked(mode == playMode);
        action->setData(mode);
        m_pPlayModeGroup->addAction(action);
    }

    connect(m_pActOpenFile, &QAction::triggered, this, &MainMenus::Sig_OpenFiles);
    connect(m_pActOpenFolder, &QAction::triggered, this, &MainMenus::Sig_OpenFolder);
    connect(m_pActOpenURL, &QAction::triggered, this, &MainMenus::Sig_OpenURL);
    connect(m_pActAbout, &QAction::triggered, this, &MainMenus::Sig_About);
    // The group's triggered signal comes from the user choosing an entry, not from setChecked, so
    // updating the checks in code does not report a new choice.
    connect(m_pPlayModeGroup, &QActionGroup::triggered, this,
            [this](QAction* action) { emit Sig_PlayModeChosen(action->data().toInt()); });
    connect(m_pLanguageGroup, &QActionGroup::triggered, this, &MainMenus::Sig_LanguageChosen);
}

QString MainMenus::LanguageName(int id)
{
    // The ids have gaps, so the table is searched and not indexed: 26 finds its row, while 3
    // matches none and falls through to English.
    for (const LanguageRow& row : kLanguages) {
        if (row.id == id)
            return LanguageText(row.key, row.name);
    }
    return LanguageText("IDS_MainWnd_LangEnglish", "English");
}

void MainMenus::InsertAboveAbout(QAction* entry)
{
    // Entries inserted one after another keep their call order, each landing directly above
    // "About". The menu does not take ownership of them.
    m_pMainMenu->insertAction(m_pActAbout, entry);
}

void MainMenus::Retranslate()
{
    m_pOpenMenu->setTitle(LanguageText("IDS_Global_Open", "Open"));
    m_pLanguageMenu->setTitle(LanguageText("IDS_MainWnd_Language", "Language"));
    m_pPlayModeMenu->setTitle(LanguageText("IDS_MainWnd_PlayMode", "Play Mode"));
    m_pActOpenFile->setText(LanguageText("IDS_Global_OpenFile", "Open File"));
    m_pActOpenFolder->setText(LanguageText("IDS_Global_OpenFolder", "Open Folder"));
    m_pActOpenURL->setText(LanguageText("IDS_Global_OpenURL", "Open URL"));
    m_pActAbout->setText(LanguageText("IDS_Global_About", "About"));
    // Row i belongs to mode i + 1, so the rows have to keep the order in which the constructor
    // added the actions, and the group may not hold more actions than there are rows.
    const char* modes[][2] = {{"IDS_MainWnd_SinglePlay", "Single Play"},
                              {"IDS_MainWnd_ListPlay", "Playlist Order"},
                              {"IDS_MainWnd_SingleRepeat", "Loop Single File"},
                              {"IDS_MainWnd_ListRepeat", "Loop Playlist"}};
    const QList<QAction*> actions = m_pPlayModeGroup->actions();
    for (int i = 0; i < actions.size(); ++i)
        actions[i]->setText(LanguageText(modes[i][0], modes[i][1]));
    RetranslateLanguages();
}

bool MainMenus::RetranslateLanguages()
{
    const QList<QAction*> actions = m_pLanguageGroup->actions();
    for (QAction* action : actions)
        action->setText(LanguageName(action->data().toInt()));
    return !actions.isEmpty();
}

void MainMenus::CheckPlayMode(int mode)
{
    // Mode 3 checks the third entry and clears the others; mode 9 is folded to 1 and checks the
    // first.
    for (QAction* action : m_pPlayModeGroup->actions())
        action->setChecked(action->data().toInt() == ListedPlayMode(mode));
}

void MainMenus::ShowMain(QPoint globalPos, int language, bool syncPlay)
{
    m_pOpenMenu->setEnabled(!syncPlay);
    // Only the match is set, as the exclusive group clears the old one. A language without an
    // entry leaves the previous check in place.
    for (QAction* action : m_pLanguageGroup->actions()) {
        if (action->data().toInt() == language)
            action->setChecked(true);
    }
    m_pMainMenu->popup(globalPos);
}

void MainMenus::ShowPlayMode(QPoint globalPos, int playMode, bool syncPlay)
{
    // The checks are set before popup, which returns at once while the menu is still open.
    CheckPlayMode(playMode);
    m_pPlayModeMenu->setEnabled(!syncPlay);
    m_pPlayModeMenu->popup(globalPos);
}

void MainMenus::ShowOpen(QPoint globalPos, bool syncPlay)
{
    // Set on every opening, so a menu disabled during synchronized playback is usable again
    // afterwards.
    m_pOpenMenu->setEnabled(!syncPlay);
    m_pOpenMenu->popup(globalPos);
}
