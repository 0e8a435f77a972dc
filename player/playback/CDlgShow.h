// The play area: the main window's central widget that holds the play windows. This is the part
// the play windows rely on: the main window as parent of their message boxes, the selection, and
// whether synchronized playback runs. GUI thread.
#pragma once

#include <QString>
#include <QWidget>

class CMirovoDlg;

class CDlgShow : public QWidget {
    Q_OBJECT

public:
    explicit CDlgShow(QWidget* parent);

    // Keeps `w` when it is the main window (null for any other widget); true when it is.
    bool SetMainWnd(QWidget* w);
    CMirovoDlg* GetMainWnd() const;
    // The text of the configured volume-up hot key; empty without a main window.
    QString GetVolumeUpHotKeyText() const;
    int GetSelWndIndex() const;
    bool IsSyncPlay() const;

private:
    int m_nSelWndIndex = 0;
    bool m_bSyncPlay = false;
    CMirovoDlg* m_pMainWnd = nullptr;
};
