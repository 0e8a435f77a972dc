/*
 * Builds two menus over one set of actions and sets which of them are visible just before a menu
 * opens. The visible entries follow from the play list's selected rows, read anew each time. A
 * chosen action is passed on as a signal of this object, so nothing here changes the list itself.
 */
#include "PlaylistMenus.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include "CPlaylist.h"
#include "LanguageText.h"
#include "OpenInfo.h"
#include "QMenuEx.h"

namespace {
// The skin's style sheet and the window's users address the entries by their object names.
QAction* NamedAction(QWidget* window, const char* name)
{
    auto* action = new QAction(window);
    action->setObjectName(name);
    return action;
}
}  // namespace

// The actions get no text here, so RetranslateUi has to run before the entries can be read.
PlaylistMenus::PlaylistMenus(QWidget* window, CPlaylist* playlist)
    : QObject(window), m_pPlaylist(playlist)
{
    m_pPlaylistRightMenu = new QMenuEx(window);
    m_pPlaylistDelMenu = new QMenuEx(window);
    // Pairs each member with its object name, so that one loop creates the entries. It has to run
    // before the addAction calls, which would otherwise add null pointers.
    const std::pair<QAction * PlaylistMenus::*, const char*> entries[] = {
        {&PlaylistMenus::m_pActPlayOrPause, "m_pActPlayOrPause"},
        {&PlaylistMenus::m_pActDelSelFiles, "m_pActDelSelFiles"},
        {&PlaylistMenus::m_pActClearInvalidFiles, "m_pActClearInvalidFiles"},
        {&PlaylistMenus::m_pActClearPlaylist, "m_pActClearPlaylist"},
        {&PlaylistMenus::m_pActOpenFileFolder, "m_pActOpenFileFolder"},
        {&PlaylistMenus::m_pActInputKey, "m_pActInputKey"},
    };
    for (const auto& [member, name] : entries)
        this->*member = NamedAction(window, name);
    m_pPlaylistRightMenu->addAction(m_pActPlayOrPause);
    m_pPlaylistRightMenu->addSeparator();
    m_pPlaylistRightMenu->addAction(m_pActDelSelFiles);
    m_pPlaylistRightMenu->addAction(m_pActClearInvalidFiles);
    m_pPlaylistRightMenu->addAction(m_pActClearPlaylist);
    m_pPlaylistRightMenu->addSeparator();
    m_pPlaylistRightMenu->addAction(m_pActOpenFileFolder);
    m_pPlaylistRightMenu->addSeparator();
    m_pPlaylistRightMenu->addAction(m_pActInputKey);
    // These are the same action objects as in the context menu, so visibility or text set for one
    // menu holds in the other. This is why both Show methods set the delete entry again.
    m_pPlaylistDelMenu->addAction(m_pActDelSelFiles);
    m_pPlaylistDelMenu->addAction(m_pActClearInvalidFiles);
    m_pPlaylistDelMenu->addAction(m_pActClearPlaylist);
    m_pPlaylistRightMenu->setObjectName("m_pPlaylistRightMenu");
    m_pPlaylistDelMenu->setObjectName("m_pPlaylistDelMenu");
    connect(m_pActPlayOrPause, &QAction::triggered, this, &PlaylistMenus::Sig_PlayOrPause);
    connect(m_pActDelSelFiles, &QAction::triggered, this, &PlaylistMenus::Sig_DelSelFiles);
    connect(m_pActClearPlaylist, &QAction::triggered, this, &PlaylistMenus::Sig_ClearPlaylist);
    connect(m_pActClearInvalidFiles, &QAction::triggered, this,
            &PlaylistMenus::Sig_ClearInvalidFiles);
    connect(m_pActOpenFileFolder, &QAction::triggered, this, &PlaylistMenus::Sig_OpenFileFolder);
    connect(m_pActInputKey, &QAction::triggered, this, &PlaylistMenus::Sig_InputKey);
}

bool PlaylistMenus::ShowRightMenu(QPoint globalPos)
{
    if (m_pPlaylist == nullptr)
        return false;
    const QList<QListWidgetItem*> rows = m_pPlaylist->selectedItems();
    OpenInfo single;
    // Needs exactly one selected row whose information can be read and whose media type is not 2.
    // With two rows or none, the lookup is skipped.
    const bool oneFile = rows.size() == 1 &&
                         m_pPlaylist->GetOpenInfoByItem(rows.front(), &single) &&
                         single.nMediaType != 2;
    bool encrypted = false;
    // One encrypted row is enough. With three rows selected and one of them encrypted, the key
    // entry shows while play/pause and open folder stay hidden. A row whose information cannot be
    // read counts as not encrypted.
    for (QListWidgetItem* row : rows) {
        OpenInfo info;
        encrypted = encrypted || (m_pPlaylist->GetOpenInfoByItem(row, &info) && info.bEncrypted);
    }
    // The two clear entries are left alone, as they do not depend on a selection.
    m_pActDelSelFiles->setVisible(!rows.isEmpty());
    m_pActPlayOrPause->setVisible(oneFile);
    m_pActOpenFileFolder->setVisible(oneFile);
    m_pActInputKey->setVisible(encrypted);
    // Does not wait for a choice, which arrives later through the signals; true only means that
    // the menu was opened.
    m_pPlaylistRightMenu->popup(globalPos);
    return true;
}

bool PlaylistMenus::ShowDelMenu(QWidget* anchor)
{
    if (anchor == nullptr || m_pPlaylist == nullptr)
        return false;
    m_pActDelSelFiles->setVisible(!m_pPlaylist->selectedItems().isEmpty());
    // The point is the anchor's bottom left corner, in screen coordinates.
    m_pPlaylistDelMenu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
    return true;
}

void PlaylistMenus::RetranslateUi()
{
    m_pActPlayOrPause->setText(LanguageText("IDS_Global_PlayOrPause", "Play/Pause"));
    m_pActDelSelFiles->setText(
        LanguageText("IDS_MainWnd_DelFileInPlaylist", "Delete the Selected File"));
    m_pActClearInvalidFiles->setText(
        LanguageText("IDS_MainWnd_RemoveInvalidFiles", "Remove invalid files"));
    m_pActClearPlaylist->setText(LanguageText("IDS_MainWnd_ClearPlaylist", "Clear the Playlist"));
    m_pActOpenFileFolder->setText(
        LanguageText("IDS_MainWnd_OpenFolderOfFile", "Open folder of file"));
    m_pActInputKey->setText(LanguageText("IDS_MainWnd_SetSecret", "Enter Key"));
}
