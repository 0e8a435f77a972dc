// The main menu with its open and language sub-menus, and the play-mode menu. The title bar's
// menu button, the open button and the play-mode button open them; the play-window menu offers the
// open and play-mode menus too. Entries report through signals. GUI thread.
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <vector>

#include "GlobalCfgHelper.h"

class QAction;
class QActionGroup;
class QMenu;
class QWidget;

class MainMenus : public QObject {
    Q_OBJECT

public:
    // Builds the menus parented to `window`, which the skin styles, with an entry for each of
    // `languages` (English alone when none is installed), `language` and `playMode` checked.
    MainMenus(QWidget* window, std::vector<LanguageInfo> languages, int language, int playMode);

    QMenu* OpenMenu() const { return m_pOpenMenu; }
    QMenu* PlayModeMenu() const { return m_pPlayModeMenu; }
    QActionGroup* PlayModeGroup() const { return m_pPlayModeGroup; }

    // The language menu's text for language `id`, in that language; English's for an unknown id.
    static QString LanguageName(int id);

    // Puts `entry` into the main menu just above "About".
    void InsertAboveAbout(QAction* entry);
    // Labels the menus and their entries in the current language.
    void Retranslate();
    // Labels the language entries; false when there are none.
    bool RetranslateLanguages();
    // Checks play mode `mode`; any mode other than 2 to 4 checks the first.
    void CheckPlayMode(int mode);

    // Open the menus at a button or a point; the open and play-mode menus are disabled in
    // synchronized playback. The main menu checks `language` first.
    void ShowMain(QPoint globalPos, int language, bool syncPlay);
    void ShowPlayMode(QPoint globalPos, int playMode, bool syncPlay);
    void ShowOpen(QPoint globalPos, bool syncPlay);

signals:
    void Sig_OpenFiles();
    void Sig_OpenFolder();
    void Sig_OpenURL();
    void Sig_About();
    void Sig_PlayModeChosen(int mode);
    // A language entry, its language id as its data.
    void Sig_LanguageChosen(QAction* entry);

private:
    QMenu* m_pMainMenu;
    QMenu* m_pOpenMenu;
    QMenu* m_pLanguageMenu;
    QMenu* m_pPlayModeMenu;
    QAction* m_pActOpenFile;
    QAction* m_pActOpenFolder;
    QAction* m_pActOpenURL;
    QAction* m_pActAbout;
    QActionGroup* m_pLanguageGroup;
    QActionGroup* m_pPlayModeGroup;
};
