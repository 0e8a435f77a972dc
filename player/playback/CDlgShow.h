// The play area: the main window's central widget. It owns the 16 play windows, lays out the first
// 1, 4, 9 or 16 of them in a square grid, keeps one selected and framed, lets the selected one fill
// the grid, shows the start page over an idle single-window layout, runs synchronized playback and
// owns the continuous-capture worker. Every command of the main window reaches a play window
// through it. GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QColor>
#include <QElapsedTimer>
#include <QString>
#include <QWidget>

#include "CConCapThread.h"
#include "FileInfoSync.h"
#include "FreedHeapReturn.h"
#include "IObserverBase.h"
#include "Kinetra.h"
#include "OpenerPool.h"
#include "PictureInfo.h"
#include "PlayWndHost.h"
#include "SyncWndInfo.h"
#include "WatermarkInfo.h"

class QTimer;
class CPlayWnd;
class QGridLayout;
class QImage;
class QKeyEvent;
class QMouseEvent;
class StartPageWnd;
struct Item_FileInfo;
struct OpenInfo;

class CDlgShow : public QWidget, public IObserverBase, public PlayWndHost {
    Q_OBJECT

public:
    static constexpr int kMaxPlayWnd = 16;
    // Two opens at once keep a two-core machine busy without starving the windows that play.
    static constexpr int kOpenerThreads = 2;

    explicit CDlgShow(QWidget* parent);
    ~CDlgShow() override;

    // --- wiring ---
    // Keeps `w` when it is the main window (null for any other widget); true when it is.
    bool SetMainWnd(QWidget* w);
    QWidget* GetMainWnd() const override;
    // The text of the configured volume-up hot key; empty without a main window.
    QString GetVolumeUpHotKeyText() const override;
    void RetranslateUi();
    // Window i, or null for an index outside 0..15 or an empty slot.
    CPlayWnd* GetPlayWnd(int i) const;
    StartPageWnd* GetStartPageWnd() const { return m_pStartPageWnd; }

    // --- layout and selection ---
    bool SetPlayWndNum(int n);
    int GetPlayWndNum() const;
    bool SwitchSelWndMaximized();
    bool IsSelWndMaximized() const;
    int GetSelWndIndex() const override;
    void ChangeSelWndByGlobalPos(QPoint globalPos);
    void ChangeSelWndByPlayWnd(CPlayWnd* w);
    bool UpdateStartPageWnd();
    QColor GetFrameColor() const { return m_clrFrame; }
    QColor GetSelFrameColor() const { return m_clrSelFrame; }

    // --- state of the whole area ---
    int GetPlayState() const;
    bool IsSyncPlay() const override;
    void PicturesReleased() override;
    int GetPlaySpeed() const;

    // --- forwarders to the selected window or window i ---
    unsigned GetFileTotalFrames() const;
    unsigned GetFileTime() const;
    unsigned GetPlayedTime() const;
    unsigned GetCurrentFrameNum() const;
    unsigned GetWndPlayedTime(int i) const;
    unsigned GetWndFileTime(int i) const;
    int GetWndPlayState(int i) const;
    int GetWndMediaType(int i) const;
    bool IsWndHardDecode(int i) const;
    // A step asked in window `i` has not landed yet.
    bool IsWndStepping(int i) const;
    QString GetWndFilePath(int i) const;
    QString GetSelWndFilePath() const;
    bool IsSelWndFisheyeFile() const;
    bool GetWatermarkInfo(WatermarkInfo* pInfo) const;
    bool GetPictureInfo(PictureInfo* pInfo) const;
    bool IsFileRefCreated() const;
    bool SetThrowBFrameNum(int nNum);
    bool SetMotionFlow(int nMode);
    int GetThrowBFrameNum() const;
    int GetMotionFlow() const;
    bool SetRotateAngle(int nAngle);
    int GetRotateAngle() const;
    bool SetWndRenderPrivateData(int i, int nKind, bool bOn);
    int GetWndRenderPrivateData(int i) const;
    bool SetWndImageScaleMode(int i, int nMode);
    bool GetWndImageScaleMode(int i, int* pMode) const;
    bool GetWndScaledPictureSize(int i, int* pWidth, int* pHeight) const;
    bool SetWndPrecentMode(int i, int nMode);
    bool GetWndPrecentMode(int i, int* pMode) const;
    bool SetWndVolume(int i, bool bOn, int nVolume, bool bShowText);
    bool FrameForward();
    bool FrameBackward();
    bool SetFramePos(int nFrame);
    bool SetTimePos(int nSeconds);
    bool SetWndTimePos(int i, int nSeconds);
    bool GoToStart();
    bool GoToEnd();
    bool BackPlay(bool bOn);
    bool IsBackPlay() const;
    // A stream opens at once; a local file opens on a worker thread. Sig_WndOpenDone says when
    // the window plays, or that its file could not be opened; false when the open is refused or
    // failed at once.
    bool OpenInWnd(int i, OpenInfo* pInfo);
    // The threads the windows open their files on, for work that belongs with an open.
    OpenerPool& Opener() { return m_opener; }
    bool PlayWnd(int i);
    bool StopWnd(int i);
    bool SetRepeatPointA(int nPos);
    bool SetRepeatPointB(int nPos);
    bool GetRepeatPointA(bool* pSet, int* pPos) const;
    bool GetRepeatPointB(bool* pSet, int* pPos) const;
    bool CancelRepeatAB();
    void PTZControl(int nCode);
    void ChangeViewMode(int nMode);
    void SetAutoSpeed(int nSpeed);
    int GetViewMode() const;
    bool IsPTZAutoScan() const;
    bool SetPartZoom(bool bOn);
    bool IsPartZoom() const;
    long GetSelWndPort() const;
    bool GetPictureSize(int* pWidth, int* pHeight) const;
    void RefreshPlayEx(int nRegion);
    bool SetPlayedTimeMs(int nMilliseconds);
    bool SetPlaySpeed(int nLevel);
    bool CheckKeyFramePos(unsigned nValue, unsigned nKind, KNTR4_KEYFRAME_POS* pPos);
    bool CheckNextKeyFramePos(unsigned nValue, unsigned nKind, KNTR4_KEYFRAME_POS* pPos);
    bool PartZoomScale(bool bZoomIn);
    bool SetVieModuleConfig(int nMask, bool bEnable);
    bool SetVieParam(const VieParam* pParam);
    bool GetVieParam(VieParam* pParam) const;
    void GetColor(int* pBrightness, int* pContrast, int* pSaturation, int* pHue) const;
    bool StopByPort(long lPort);
    bool Close();

    // --- several windows ---
    void SetColor(int nBrightness, int nContrast, int nSaturation, int nHue);
    bool Fast();
    bool Slow();
    bool PlayOrPause();
    bool ResumePlay();
    bool PausePlay();
    bool PlayOrPauseAll();
    bool CloseByFilePath(const QString& path);

    // --- snapshots and continuous capture ---
    // 0 failed, 1 saved, 2 not enough disk space, 3 the file cannot be created.
    int CapPic(int nPicType, const QString& folder);
    bool StartConCapPic(bool bStart, int nMode, int nInterval, int nMaxCount, const QString& folder,
                        int nPicType);
    bool IsConCapturing() const;

    // --- synchronized playback ---
    bool StartSyncPlay();
    bool SetSyncPlay(bool bOn);
    bool GetSyncPlayInfo(std::vector<SyncWndInfo>& list, FILE_INFO_SYNC* pRange1,
                         FILE_INFO_SYNC* pRange2) const;
    bool GetSyncPlayPrecent(double* pFraction, KNTR4_SYSTEM_TIME* pTime) const;
    bool SetSyncPlayPrecent(double fraction);
    bool SyncStop();
    bool IsSyncWndActive(int i) const;

    void UpdateSkin() override;

signals:
    bool Sig_FileEnd(int nIndex);
    void Sig_WndOpenDone(int nIndex, bool bOpened);
    bool Sig_ChangeSelWnd(int nIndex);
    bool Sig_UpdateCtrlStatus();
    bool Sig_FileRefCreated(int nIndex);
    bool Sig_MousePressEvent(QMouseEvent* event);
    bool Sig_MouseMoveEvent(QMouseEvent* event);
    bool Sig_KeyPressEvent(QKeyEvent* event);
    bool Sig_DbClickPlayWnd(int nIndex);
    void Sig_TopLevelChanged();
    void Sig_UpdateThumbnail(QString path, QImage image, Item_FileInfo* pInfo);
    bool Sig_OpenFiles();
    bool Sig_OpenFolder();
    bool Sig_OpenURL();
    bool Sig_NetStreamStartSound(int nIndex);
    bool Sig_Update();
    bool Sig_MarkInvalidFile(QString path, bool bInvalid);
    void Sig_ErrorToStopPlay(QString path, int nCode, bool bFisheye);

public slots:
    bool On_DbClickPlayWnd(int nIndex);
    bool On_ChangeSelWnd(int nIndex);
    bool On_FileEnd(int nIndex);
    bool On_MousePressEvent(QMouseEvent* event);
    bool On_MouseMoveEvent(QMouseEvent* event);
    bool On_ConCapPicFail(int nIndex);
    bool On_Update();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool Init();
    bool LayoutPlayWnds();
    void ConnectPlayWndSignals();
    CPlayWnd* SelWnd() const;
    // Selects window i and tells the main window, or only tells it when i is already selected.
    void SelectAndNotify(int i);
    bool EmitUpdateCtrlStatus();
    // `call` on the selected window, then the controls are refreshed; refused (false) without a
    // selected window and during synchronized playback.
    bool SelWndCommand(const std::function<void(CPlayWnd*)>& call);
    // Fast or Slow on every playing or paused window during synchronized playback, else on the
    // selected one.
    bool StepAreaSpeed(bool bFaster);
    static bool IsPlayingOrPaused(const CPlayWnd* w);
    // The common time scale of synchronized playback: the first day's 00:00:00.000 to the last
    // day's 23:59:59.000.
    KNTR4_SYSTEM_TIME SyncScaleBegin() const;
    KNTR4_SYSTEM_TIME SyncScaleEnd() const;
    void ShowNoSyncTimeBox();
    void ShowSyncReopenFailBox(const QStringList& paths);
    // A synchronized window whose recording begins after the common time waits, paused on its
    // first picture and out of the active set, until the common time reaches its begin.
    void HoldSyncWnd(int i);
    // No window waits any more (synchronized play ends or stops).
    void DropSyncHolds();
    // Starts following the common time from `stamp` for the waiting windows.
    void RestartSyncHoldClock(uint64_t stamp, bool bRunning);
    // The common time as the waiting windows see it.
    uint64_t SyncHoldNow() const;
    // Timer tick: moves the common time on and lets in every waiting window it has reached.
    void ReleaseDueSyncWnds();

    StartPageWnd* m_pStartPageWnd = nullptr;
    FILE_INFO_SYNC m_stSyncRange1;
    FILE_INFO_SYNC m_stSyncRange2;
    std::vector<SyncWndInfo> m_vecSyncWndInfo;
    bool m_bSyncWndActive[kMaxPlayWnd] = {};
    bool m_bSyncWndHeld[kMaxPlayWnd] = {};
    // The common time the waiting windows are measured against: the last time seen on a playing
    // window, moved on by the wall clock at the area's speed while no window plays (a gap between
    // recordings). It runs while the area plays and stands while the area is paused.
    QTimer* m_pSyncHoldTimer = nullptr;
    QElapsedTimer m_syncHoldClock;
    uint64_t m_nSyncHoldStamp = 0;
    bool m_bSyncHoldRunning = false;
    int m_nSyncHoldLevel = 0;  // the area's speed level: the clock runs 2^level times as fast
    CPlayWnd* m_pPlayWnd[kMaxPlayWnd] = {};
    int m_nPlayWndNum = 1;
    int m_nSelWndIndex = 0;
    bool m_bSelWndMaximized = false;
    bool m_bSyncPlay = false;
    CConCapThread m_conCapThread;
    // Opens the windows' files; joined after the windows have given up what they still open.
    OpenerPool m_opener{kOpenerThreads};
    QWidget* m_pMainWnd = nullptr;
    bool m_bAllPaused = false;
    // Declared after the pool it posts to: gone before the pool stops.
    FreedHeapReturn m_freedHeapReturn{m_opener};
    bool m_bPausedByAll[kMaxPlayWnd] = {};
    QGridLayout* m_pGridLayout = nullptr;
    QColor m_clrFrame;
    QColor m_clrSelFrame;
};
