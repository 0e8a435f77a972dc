// The play list's context menu and the delete menu of its tool bar: which entries a selection
// offers, where the menus open and their texts. Reports the chosen entry through signals; the
// window carries it out. GUI thread.
#pragma once

#include <QObject>
#include <QPoint>

class CPlaylist;
class QAction;
class QMenu;
class QWidget;

class PlaylistMenus : public QObject {
    Q_OBJECT

public:
    // The menus are parented to `window`, which the skin styles; `playlist` gives the selection.
    PlaylistMenus(QWidget* window, CPlaylist* playlist);

    // Play/pause, which the play-window menu offers too.
    QAction* PlayOrPauseAction() const { return m_pActPlayOrPause; }

    // The context menu at `globalPos` with the entries the selected rows allow.
    bool ShowRightMenu(QPoint globalPos);
    // The delete menu under `anchor`.
    bool ShowDelMenu(QWidget* anchor);
    void RetranslateUi();

signals:
    void Sig_PlayOrPause();
    void Sig_DelSelFiles();
    void Sig_ClearInvalidFiles();
    void Sig_ClearPlaylist();
    void Sig_OpenFileFolder();
    void Sig_InputKey();

private:
    CPlaylist* m_pPlaylist;
    QMenu* m_pPlaylistRightMenu = nullptr;
    QMenu* m_pPlaylistDelMenu = nullptr;
    QAction* m_pActPlayOrPause = nullptr;
    QAction* m_pActDelSelFiles = nullptr;
    QAction* m_pActClearInvalidFiles = nullptr;
    QAction* m_pActClearPlaylist = nullptr;
    QAction* m_pActOpenFileFolder = nullptr;
    QAction* m_pActInputKey = nullptr;
};
