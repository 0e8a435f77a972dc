// The panel of synchronized playback in full-screen mode: the same time ruler and file bars as the
// windowed panel, lower, with a red play-position line; a tab on top carries a Play/Pause button
// for the synchronized set and a button that ends synchronized playback. It takes no mouse input
// of its own and has no zoom. GUI thread.
#pragma once

#include <vector>

#include <QString>

#include "SyncRulerPanel.h"

class QHBoxLayout;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;
class SyncPlayHost;

class SyncPlayProgressFullScreenDlg : public SyncRulerPanel {
    Q_OBJECT

public:
    explicit SyncPlayProgressFullScreenDlg(QWidget* parent = nullptr);
    ~SyncPlayProgressFullScreenDlg() override;

    bool SetMainWnd(SyncPlayHost* mainWnd);
    bool Init();
    // The tooltips keep the language in which they were set.
    bool RetranslateUi() { return true; }
    bool SetSyncInfo(const std::vector<SyncRulerFile>* files, const FILE_INFO_SYNC* first,
                     const FILE_INFO_SYNC* second);
    bool ResetSyncInfo();
    bool SetCurPlayTime(const KNTR4_SYSTEM_TIME* time);
    bool ShowPlayPos(const KNTR4_SYSTEM_TIME* time);
    // Shapes the window: the full area below the title row plus the skin's tab centred on top.
    bool UpdateMask();
    void UpdateSkin() override;

signals:
    void Sig_CancelSyncPlay();

public slots:
    bool On_VScrollBarValueChange(int value);
    bool On_PlayOrPause();
    bool On_ExitSyncPlay();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool SetupUi();
    bool ConnectSignals();
    void SetPlayPauseState();

    QString m_strPausedStyle;
    QString m_strPlayingStyle;
    QString m_strMaskPath;

    QVBoxLayout* verticalLayout = nullptr;
    QWidget* m_pTitleBarContainer = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QWidget* m_pBtnsContainer = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QPushButton* m_pBtnPlayPause = nullptr;
    QSpacerItem* m_pSpacer = nullptr;
    QPushButton* m_pBtnExitSync = nullptr;
};
