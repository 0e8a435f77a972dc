// One video pane of the player: one playback-layer port for the window's whole life and, while it
// shows a network stream, one stream-client session. Owned by the play area (CDlgShow), which it
// asks only through PlayWndHost, so calls run one way: the area down into its windows. Widgets,
// timers and the public signals live on the GUI thread; the layers' callbacks only store values,
// feed the playback layer and post work to the GUI thread, tagged with the opening it belongs to.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QMetaType>
#include <QMouseEvent>
#include <QPen>
#include <QPoint>
#include <QString>
#include <QWidget>

#include "FrameStepper.h"
#include "IObserverBase.h"
#include "Kinetra.h"
#include "LibraryPoster.h"
#include "OsdText.h"
#include "SkinManager.h"
#include "StreamThumbnail.h"
#include "WatermarkInfo.h"
#include "WindowTimer.h"
#include "ZoomRegion.h"

class QLabel;
class QTimer;
class CConCapThread;
class FisheyeView;
class PlayWndHost;
class OpenerPool;
class PartZoomWnd;
class BackgroundFileOpen;
class VideoSurfaceLabel;
struct Item_FileInfo;
struct MediaHeader;
struct OpenInfo;
struct PictureInfo;

// The play list's row record travels through the thumbnail signal by pointer only.
Q_DECLARE_OPAQUE_POINTER(Item_FileInfo*)

class CPlayWnd : public QWidget, public IObserverBase {
    Q_OBJECT

public:
    enum PlayState {
        STATE_NONE = 0,
        STATE_PLAYING = 1,
        STATE_PAUSED = 2,
        STATE_STOPPED = 3,
        STATE_OPENED = 4
    };
    enum MediaType { MEDIA_NONE = 0, MEDIA_FILE = 1, MEDIA_STREAM = 2 };

    CPlayWnd(int nSubWndIndex, QWidget* parent);
    ~CPlayWnd() override;

    // Makes the window's display surface and fisheye view; may run again (the panorama window
    // runs it on its own play window), making nothing twice.
    bool Init();

    // --- opening and closing ---
    bool Open(OpenInfo* pInfo);
    bool OpenFile(const QString& path, const QString& key);
    // Opens and plays: a stream at once, a local file on one of `pool`'s threads, and then plays
    // it. Sig_OpenDone tells when it plays or that it could not be opened; false when the open
    // failed at once or could not even start. A close or another open meanwhile gives a running
    // open up without waiting for it.
    bool OpenAndPlay(OpenInfo* pInfo, OpenerPool& pool);
    bool IsOpening() const;
    bool OpenStream(const QString& url, int nTransmitMode, int nTransmitPort, bool bHardDecode);
    // Whether the file carries sound and no pictures, which the window does not play. Probes the
    // file; any thread.
    static bool IsSoundOnlyFile(const QString& path);
    bool Close();
    // For a play area that closes every window: drops the steps not started and gives the port
    // whose play the close must stop, so that the area stops them all together first; -1 when
    // none plays.
    int32_t PortToStopOnClose();

    int GetPort() const;
    int GetMediaType() const;
    QString GetFilePath() const;
    // Whether the file the window holds was recorded through a fisheye lens; streams never are.
    bool IsFisheyeFile() const;
    int GetPlayState() const;
    bool IsHardDecode() const;
    bool SetHardDecode(bool bHard);
    bool SetFisheyePTZ(bool bOn);
    bool IsFisheyePTZ() const;

    // --- playback control ---
    bool Play(bool bForce);
    bool Pause();
    bool Resume();
    bool Stop();
    void RefreshPlayEx(int nRegion);

    unsigned GetFileTime();
    unsigned GetFileTotalFrames();
    unsigned GetPlayedTime();
    unsigned GetPlayedTimeEx();
    unsigned GetCurrentFrameNum();
    bool GetCurGlobalTime(KNTR4_SYSTEM_TIME* pTime);
    bool GetPictureSize(int* pWidth, int* pHeight);
    bool CheckKeyFramePos(unsigned nValue, unsigned nKind, KNTR4_KEYFRAME_POS* pPos);
    bool CheckNextKeyFramePos(unsigned nValue, unsigned nKind, KNTR4_KEYFRAME_POS* pPos);

    bool FrameForward();
    bool FrameBackward();
    // A step asked has not landed yet.
    bool IsStepping();
    // A step or seek asked has not landed yet.
    bool IsMoving();
    bool Fast();
    bool Slow();
    bool SetPlaySpeed(int nLevel);
    // The seeks return once asked and leave the play state alone; the picture and the controls
    // follow when the seek lands.
    bool GoToStart();
    bool GoToEnd();
    bool SetFramePos(unsigned nFrame);
    bool SetTimePos(int nSeconds);
    bool SetPlayedTimeMs(int nMilliseconds);
    bool BackPlay(bool bReverse);
    bool SetThrowBFrameNum(int nNum);
    bool SetMotionFlow(int nMode);
    void SetDecryptKey(const QString& key);
    bool SetRenderPrivateData(int nKind, bool bShow);
    int GetRenderPrivateData() const;
    void SetColor(int nBrightness, int nContrast, int nSaturation, int nHue);
    void GetColor(int* pBrightness, int* pContrast, int* pSaturation, int* pHue);
    bool EnableSound(bool bOn);
    bool SetVolume(bool bSoundOn, int nVolume, bool bShowText);
    bool SetSyncGroup(bool bJoin);
    bool SetRepeatPointA(unsigned nFrame);
    bool SetRepeatPointB(unsigned nFrame);
    bool GetRepeatPointA(bool* pSet, unsigned* pFrame) const;
    bool GetRepeatPointB(bool* pSet, unsigned* pFrame) const;
    bool CancelRepeatAB();

    int GetPlaySpeed() const;
    bool IsBackPlay() const;
    bool IsSyncGroup() const;
    bool IsFileRefCreated() const;
    bool SetFileRefCreated(bool bCreated);
    int GetThrowBFrameNum() const;
    int GetMotionFlow() const;
    QString GetDecryptKey() const;

    // The on-screen text over the video (any thread).
    QString GetOSDText() const;

    // --- display modes, rotation, image enhancement, watermark ---
    bool SetImageScaleMode(int nMode);
    int GetImageScaleMode() const;
    bool SetPrecentMode(int nMode);
    int GetPrecentMode() const;
    bool GetScaledPictureSize(int* pWidth, int* pHeight) const;
    bool SetRotateAngle(int nAngle);
    int GetRotateAngle() const;
    // The layer's watermark report (its thread): the first 21 bytes of the record.
    void SetWatermarkInfo(const KNTR4_WATERMARK_INFO* pReport);
    bool GetWatermarkInfo(WatermarkInfo* pInfo) const;
    bool SetVieModuleConfig(int nMask, bool bEnable);
    bool SetVieParam(const VieParam* pParam);
    bool GetVieParam(VieParam* pParam) const;
    bool IsVieEnabled() const;
    static void SetDefaultVieParam(VieParam* pParam);
    // The path, last decoded frame rate and picture size for the file information dialog: the
    // layer's size while the hardware engine decodes, else the last displayed frame's.
    bool GetPictureInfo(PictureInfo* pInfo) const;

    // --- network stream input ---
    bool CreateNetSession(const QString& url, int nTransmitMode, int nTransmitPort);
    bool CloseNetSession();
    bool InputNetStreamData(int nKind, const unsigned char* pData, int nLength);
    bool InputNetStreamMsg(int nKind, const char* pText, int nLength);
    // The silence that counts as a lost stream (5000 ms): after the stream port opened, and between
    // the blocks of a stream that comes at its own pace while the window plays it.
    void SetNoDataTimeout(int nMilliseconds);
    // The clock, in ms, that the silence of a stream is measured by: the monotonic clock unless a
    // test gives its own, which it moves as it likes. Set before a stream opens.
    void SetStreamClock(std::function<qint64()> clock);

    // --- snapshots and continuous capture ---
    // 0 failed, 1 saved (with its path on screen), 2 not enough disk space, 3 file not created.
    int Capture(int nPicType, const QString& folder);
    int CapPic(int nPicType, const QString& folder, QString* pOutPath);
    bool StartConCapPic(bool bStart, int nMode, int nInterval, int nMaxCount, const QString& folder,
                        int nPicType);
    // The display thread's frame while a run lasts.
    bool PostConCapData(const DisplayFrameInfo* pFrame);
    bool SetConCapThread(CConCapThread* pWorker);
    bool IsConCapturing() const;
    bool OnConCapPicFail();

    // --- electronic zoom ---
    bool SetPartZoom(bool bOn);
    bool IsPartZoom() const;
    bool ScaleZoomRegion(bool bZoomIn, float fLevel);
    void UpdateMainWndRegion();
    bool ShowPartZoomWnd();
    void GetZoomRegion(int* pPicHeight, int* pPicWidth, int* pLeft, int* pTop, int* pRight,
                       int* pBottom) const;

    // --- fisheye view ---
    bool PTZControl(int nCode);
    bool SRRotate();
    void ChangeViewMode(int nMode);
    int GetViewMode() const;
    void SetAutoSpeed(int nSpeed);
    bool IsPTZAutoScan() const;

    // --- skin ---
    void UpdateSkin() override;

signals:
    bool Sig_DbClickPlayWnd(int nIndex);
    bool Sig_LButtonClickPlayWnd(int nIndex);
    bool Sig_MousePressEvent(QMouseEvent* event);
    bool Sig_MouseMoveEvent(QMouseEvent* event);
    bool Sig_FileEnd(int nIndex);
    // A background open ended: the file plays, or it could not be opened.
    void Sig_OpenDone(int nIndex, bool bOpened);
    bool Sig_FileRefCreated(int nIndex);
    bool Sig_WidthHeightChange();
    bool Sig_FileDecLowFrameRate(bool bLow);
    void Sig_ErrorMsg(QString text);
    void Sig_ErrorToStopPlay(QString path, int nCode, bool bFisheye);
    bool Sig_NetStreamDisconnect();
    bool Sig_NetStreamStartSound(int nIndex);
    bool Sig_MarkInvalidFile(QString path, bool bInvalid);
    void Sig_UpdateThumbnail(QString path, QImage image, Item_FileInfo* pInfo);
    bool Sig_UpdateCtrlStatus();
    // The stream's data opened the port (GUI thread, for the opening in course): the window plays.
    void Sig_StreamPortOpened(bool bFromCodecInfo);
    // Play is held at the A-B repeat edge (GUI thread, for the play in course): it turns back.
    void Sig_RepeatEdgeReached();
    bool Sig_DelayDisplayInfoTimer(bool bStart);

public slots:
    bool On_WidthHeightChange();
    bool On_NetStreamDisconnect();
    bool On_DelayDisplayInfoTimer(bool bStart);
    bool On_FileDecLowFrameRate(bool bLow);
    bool ErrorMsgBox(const QString& text);
    bool On_RepeatABTimer();
    bool OnAutoTransTimer();
    bool On_PartZoomReset();
    bool On_PartZoomScalePlus();
    bool On_PartZoomScaleMinus();
    bool On_PartZoomRectMove(int dx, int dy);

protected:
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // `picture` as the window shows it: sides swapped under a quarter turn.
    QSize TurnedPictureSize(QSize picture) const;

    // Shows the shown picture again after a repaint or a resize, when the window is paused.
    void RefreshShownPicture();

    // --- callbacks of the playback layer (its threads) ---
    bool SetDisplayCallBack(bool bOn);
    bool SetWatermarkCallBack(bool bOn);
    bool SetDecCallBack(bool bOn);
    bool SetFileEndCallBack(bool bOn);
    bool SetEncTypeChangeCallBack(bool bOn);
    bool SetRunTimeInfoCallBack(bool bOn);
    static void DisplayCallBack(DisplayFrameInfo* pInfo);
    static void FileRefCallBack(int32_t nPort, void* pUser);
    static void WatermarkCallBack(int32_t nPort, KNTR4_WATERMARK_INFO* pInfo, void* pUser);
    static void DecCallBack(int32_t nPort, char* pBuf, int32_t nSize, KNTR4_FRAME_INFO* pInfo,
                            void* pUser, int32_t nReserved);
    static void FileEndCallback(int32_t nPort, void* pUser);
    static void EncTypeChangeCallBack(int32_t nPort, void* pUser);
    static void RunTimeInfoCallBack(int32_t nPort, KNTR4_RUNTIME_INFO* pInfo, void* pUser);

    // --- callbacks of the stream client (its threads) ---
    static void NetDataCallBack(int32_t nSession, int32_t nKind, void* pData, int32_t nLength,
                                void* pUser);
    static void NetMsgCallBack(int32_t nSession, int32_t nKind, char* pText, int32_t nLength,
                               void* pUser);
    bool OpenStreamBySdp(const unsigned char* pData, int nLength);
    bool OpenStreamByCodecInfo(const MediaHeader& header);
    bool OpenStreamByMediaInfo(const unsigned char* pHeader);
    bool OpenStreamPortFromHeader(const unsigned char* pHeader, unsigned nBufPoolSize,
                                  unsigned nDisplayFrames);
    void AfterStreamPortOpened(bool bFromCodecInfo);
    void LogRefusedBlock(int nKind);
    // Keeps the image enhancement across a change of medium.
    void ApplyVieAfterOpen();
    // Moves the video surface to `target` inside the window, or over the whole window when the
    // window neither plays nor is paused.
    void PlaceDisplayWnd(const QRect& target);

    void OnPlayEvent(int nEvent);
    // A capture result on screen: a paused picture is refreshed, the text timer restarted.
    void ShowCaptureText(const char* key, const QString& defaultText);
    // The display thread's form: what touches the GUI goes there queued.
    void ShowConCapTextFromLibrary(const char* key, const QString& defaultText);
    bool TakePort();
    bool OpenFileInBackground(const QString& path, const QString& key, OpenerPool& pool);
    // The GUI thread's part of opening a file before the port reads it: callbacks, key, mode.
    bool PrepareFileOpen(const QString& path, const QString& key);
    // The factor of the picture's width in the shown view: 2 for a fisheye recording's dewarped
    // view, else 1.
    int FisheyeWidthScale() const;
    // The blocking part, on whichever thread holds the port; `pUser` is the window.
    static bool OpenFileOnPort(int32_t nPort, const QByteArray& file, bool bFisheye, void* pUser);
    void AdoptOpenedFile(bool bFisheye);
    // Takes the outcome of the background open; plays it and says so when `bPlay` is set.
    bool FinishBackgroundOpen(bool bPlay);
    // The state of a closed window, whichever way its medium went.
    void ForgetMedium();
    // Hands a step to m_stepper.
    bool AskStep(bool bForward);
    // Hands a seek to m_stepper: `failed` logs its failure with the library's error code.
    bool AskSeek(FrameStepper::SeekTo to, uint32_t nValue, std::function<void(uint32_t)> failed);
    // A step of m_stepper has returned: the window stays paused on its picture, or logs why not.
    void StepLanded(bool bForward, bool bDone, uint32_t nError);
    // The no-data timer's expiry: tells a lost stream, or waits again for what is left of the
    // silence limit.
    void WatchStreamSilence();
    qint64 StreamNowMs() const;
    // The video surface shows black until the next picture comes.
    void ClearSurface();
    // The fisheye marking of `path` read earlier (1 or 0) while the file is unchanged, else -1.
    int KnownFisheye(const QString& path) const;
    void RememberFisheye(const QString& path, bool bFisheye);
    bool IsFisheyeRecording(const QString& path);
    void ResetPlayParams();
    // A point of the window in the video surface, clamped inside it.
    QPoint MapToDisplay(QPoint point) const;
    // Reveals the saved file when `point` (window pixels) lies on the saved-file line.
    void OpenOSDLink(QPoint point);
    bool IsPlayingOrPaused() const;
    // The picture size the zoom works in: turned for the quarter turns, widened for fisheye.
    bool GetZoomPictureSize(int* pWidth, int* pHeight);
    // Drawn over the main surface and over the overview's, in their own pixels.
    void DrawZoomDragRect(QPainter* painter);
    void DrawZoomRegionRect(QPainter* painter);
    QPen ZoomPen() const;
    void SetZoomCursor(bool bZoom);
    // Ends electronic zoom with the play: both display regions back to the whole picture.
    void EndPartZoom();
    void OnZoomDragPress(QPoint point);
    void OnZoomDragMove(QPoint point);
    void OnZoomDragRelease(QPoint point);
    bool StepSpeed(int nDirection);
    // Follows the repeat points and the direction into the edge the decode callback watches.
    void UpdateRepeatEdge();
    // Play was held at the repeat edge: goes back to the segment's start and plays on.
    void TurnAtRepeatEdge();
    void ResumeAtRepeatEdge();
    QString SpeedText(int nLevel) const;
    QString VolumeText(int nVolume) const;

    int m_nSoundState;
    VieParam m_stVieParam;
    int m_nRepeatA;
    bool m_bRepeatA;
    int m_nRepeatB;
    bool m_bRepeatB;
    QTimer* m_pRepeatABTimer;
    // Where play turns back in A-B repeat, read by the decode callback so that play is held at
    // the edge picture itself: its number (-1 when off) and whether play meets it going backward.
    std::atomic<int> m_nRepeatEdge{-1};
    std::atomic<bool> m_bRepeatEdgeBackward{false};
    std::atomic<bool> m_bRepeatTurning{false};  // held at the edge, the turn not yet made
    bool m_bRepeatResumeAfterSeek = false;      // held at the edge until a seek has returned
    bool m_bPartZoom;
    ZoomRegion m_stZoomRegion;
    bool m_bZoomDragging;
    QPoint m_ptDragStart;
    QPoint m_ptDragEnd;
    PartZoomWnd* m_pPartZoomWnd;
    WindowTimer m_zoomWndHideTimer;
    WindowTimer m_zoomRefreshTimer;
    bool m_bZoomRegionSet;
    bool m_bFisheyeFile;
    // The last file the window read the fisheye marking of, as it was then, and the answer.
    QString m_strProbedPath;
    qint64 m_nProbedSize = -1;
    QDateTime m_probedModified;
    bool m_bProbedFisheye = false;
    int m_nWidthScale;
    FisheyeView* m_pFisheye;
    PlayWndHost* m_pHost;
    CConCapThread* m_pConCapThread;
    std::atomic<int32_t> m_lPort;
    std::atomic<int32_t> m_lSession;
    std::atomic<int> m_nMediaType;
    WindowTimer m_noDataTimer;
    QString m_strKey;
    QString m_strFilePath;
    int m_nTransmitMode;
    int m_nTransmitPort;
    std::atomic<int> m_nPlayState;
    int m_nSubWndIndex;
    WatermarkInfo m_stWatermark;
    int m_nCapWidth;
    int m_nCapHeight;
    std::unique_ptr<unsigned char[]> m_pCapBuf;
    int64_t m_nCapBufSize;
    int m_nThrowBFrameNum;
    int m_nMotionFlow;
    int m_nRenderPrivateData;
    int m_nPlaySpeed;
    bool m_bSyncGroup;
    std::atomic<bool> m_bConCapturing;
    int m_nConCapMode;
    int m_nConCapInterval;
    int m_nConCapMaxCount;
    QString m_strConCapFolder;
    int m_nConCapPicType;
    int m_nConCapCount;
    int m_nConCapFrameCounter;
    int m_nConCapLastStamp;
    bool m_bBackPlay;
    bool m_bFileRefCreated;
    QLabel* m_pDisplayWnd;
    int m_nImageScaleMode;
    int m_nRotateAngle;
    StreamThumbnail m_streamThumbnail;
    int m_nPrecentMode;
    WindowTimer m_resizeTimer;
    WindowTimer m_lowFrameRateTimer;
    int m_nHardDecode;
    std::atomic<bool> m_bErrorReported;
    std::atomic<int> m_nFrameRate;
    std::atomic<int> m_nPicWidth;
    std::atomic<int> m_nPicHeight;
    QColor m_clrBackground;
    QString m_strZoomCursor;
    SkinColorRef m_clrZoomRect;
    std::atomic<bool> m_bStreamOpened;
    void* m_hDisplayWnd;

    // Guards the watermark record, which the layer's thread writes and the GUI thread reads.
    mutable std::mutex m_watermarkMutex;
    OsdText m_osd{*this};
    // Guards the run settings and counters of continuous capture, which the GUI thread writes and
    // the display thread reads and counts.
    std::mutex m_conCapMutex;
    // The open a worker is doing for the window, until its outcome is taken or given up.
    std::shared_ptr<BackgroundFileOpen> m_pBackgroundOpen;
    // The layers' calls to the GUI thread, for the opening (and play) they belong to: Stop and
    // Close end it.
    LibraryPoster m_poster{*this};
    // The window's frame steps and seeks, off the GUI thread; their results come back through
    // m_poster, so it is declared after it and goes first.
    FrameStepper m_stepper;
    // Set by the first accepted data block of a stream opening.
    std::atomic<bool> m_bStreamDataSeen{false};
    // When the session last delivered a media block, in ms of the stream clock.
    std::atomic<qint64> m_nLastStreamDataMs{0};
    std::function<qint64()> m_streamClock;  // empty: the monotonic clock
    // The stream's sender ended it, or its data comes ahead of its pace (whole segments, a
    // finished playlist): silence after the data no longer means a lost stream.
    std::atomic<bool> m_bStreamSilenceExpected{false};
    int m_nNoDataTimeoutMs = 5000;
    // Data blocks the playback layer refused since the last log line (the client's thread).
    int m_nRefusedBlocks = 0;
    qint64 m_nRefusedLoggedAt = 0;
};
