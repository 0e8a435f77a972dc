// The play window's life: construction, teardown, opening and closing media, skin and message
// boxes, and the hand-over of library-thread work to the GUI thread.
#include "CPlayWnd.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include "BackgroundFileOpen.h"
#include "CPlayHelper.h"
#include "FisheyeView.h"
#include "InformationBox.h"
#include "LayerFailureLog.h"
#include "OpenInfo.h"
#include "OpenerPool.h"
#include "PlayWndHost.h"
#include "SkinStyleSheet.h"
#include "VideoSurfaceLabel.h"

namespace {

constexpr int kSkinGroupPlayWnd = 38;
constexpr int kPathBufferSize = 1040;

// Without a stated type, a path names a network stream only by its URL scheme: "rtsp:", or
// "http:" for an HLS playlist.
bool IsStream(const OpenInfo& info)
{
    if (info.nMediaType == CPlayWnd::MEDIA_STREAM || info.nMediaType == CPlayWnd::MEDIA_FILE)
        return info.nMediaType == CPlayWnd::MEDIA_STREAM;
    const QString lower = info.strPath.trimmed().toLower();
    return lower.startsWith("rtsp:") || (lower.startsWith("http:") && lower.contains(".m3u8"));
}

// The area the window sits in, or the host of a window that stands alone.
PlayWndHost* HostOf(QWidget* parent)
{
    static PlayWndHost standalone;
    auto* area = dynamic_cast<PlayWndHost*>(parent);
    return area != nullptr ? area : &standalone;
}

}  // namespace

CPlayWnd::CPlayWnd(int nSubWndIndex, QWidget* parent)
    : QWidget(parent),
      m_nSoundState(-1),
      m_stVieParam{},
      m_nRepeatA(0),
      m_bRepeatA(false),
      m_nRepeatB(0),
      m_bRepeatB(false),
      m_pRepeatABTimer(nullptr),
      m_bPartZoom(false),
      m_bZoomDragging(false),
      m_pPartZoomWnd(nullptr),
      m_zoomWndHideTimer(*this),
      m_zoomRefreshTimer(*this),
      m_bZoomRegionSet(false),
      m_bFisheyeFile(true),
      m_nWidthScale(1),
      m_pFisheye(nullptr),
      m_pHost(HostOf(parent)),
      m_pConCapThread(nullptr),
      m_lPort(-1),
      m_lSession(-1),
      m_nMediaType(MEDIA_NONE),
      m_noDataTimer(*this),
      m_nTransmitMode(0),
      m_nTransmitPort(0),
      m_nPlayState(STATE_NONE),
      m_nSubWndIndex(nSubWndIndex),
      m_stWatermark{},
      m_nCapWidth(0),
      m_nCapHeight(0),
      m_nCapBufSize(0),
      m_nThrowBFrameNum(0),
      m_nMotionFlow(0),
      m_nRenderPrivateData(63),
      m_nPlaySpeed(0),
      m_bSyncGroup(false),
      m_bConCapturing(false),
      m_nConCapMode(0),
      m_nConCapInterval(0),
      m_nConCapMaxCount(100),
      m_strConCapFolder(),
      m_nConCapPicType(1),
      m_nConCapCount(0),
      m_nConCapFrameCounter(-1),
      m_nConCapLastStamp(0),
      m_bBackPlay(false),
      m_bFileRefCreated(false),
      m_pDisplayWnd(nullptr),
      m_nImageScaleMode(1),
      m_nRotateAngle(-1),
      m_nPrecentMode(0),
      m_resizeTimer(*this),
      m_lowFrameRateTimer(*this),
      m_nHardDecode(0),
      m_bErrorReported(false),
      m_nFrameRate(-1),
      m_nPicWidth(0),
      m_nPicHeight(0),
      m_clrZoomRect(0),
      m_bStreamOpened(false),
      m_hDisplayWnd(nullptr)
{
    SetDefaultVieParam(&m_stVieParam);
    // Once for the window's life: Init may run again.
    connect(this, &CPlayWnd::Sig_StreamPortOpened, this, &CPlayWnd::AfterStreamPortOpened);
    connect(this, &CPlayWnd::Sig_RepeatEdgeReached, this, &CPlayWnd::TurnAtRepeatEdge);
    connect(this, &CPlayWnd::Sig_WidthHeightChange, this, &CPlayWnd::On_WidthHeightChange,
            Qt::QueuedConnection);
    connect(this, &CPlayWnd::Sig_NetStreamDisconnect, this, &CPlayWnd::On_NetStreamDisconnect);
    connect(this, &CPlayWnd::Sig_DelayDisplayInfoTimer, this, &CPlayWnd::On_DelayDisplayInfoTimer);
    connect(this, &CPlayWnd::Sig_FileDecLowFrameRate, this, &CPlayWnd::On_FileDecLowFrameRate);
    connect(this, &CPlayWnd::Sig_ErrorMsg, this, &CPlayWnd::ErrorMsgBox);
    Init();
    setAcceptDrops(false);
    setMouseTracking(true);
}

CPlayWnd::~CPlayWnd()
{
    Close();
    delete m_pFisheye;
    m_pFisheye = nullptr;
    if (m_lPort >= 0) {
        Kntr4_FreePort(m_lPort);
        m_lPort = -1;
    }
    m_pCapBuf.reset();
    m_nCapBufSize = 0;
    if (m_pRepeatABTimer != nullptr) {
        m_pRepeatABTimer->stop();
        delete m_pRepeatABTimer;
        m_pRepeatABTimer = nullptr;
    }
    if (SkinManager* skin = SkinManager::PeekInstance())
        skin->DelObserver(this);
}

bool CPlayWnd::Init()
{
    if (m_pDisplayWnd == nullptr) {
        auto* surface = new VideoSurfaceLabel(this);
        surface->setWindowFlags(Qt::FramelessWindowHint);
        surface->setObjectName("m_pDisplayWnd");
        surface->setGeometry(rect());
        surface->SetOverlay([this](QPainter& painter) {
            m_osd.Draw(&painter, m_pDisplayWnd->rect());
            DrawZoomDragRect(&painter);
        });
        surface->show();
        m_pDisplayWnd = surface;
        m_hDisplayWnd = static_cast<media::VideoSurface*>(surface);
    }
    if (m_pFisheye == nullptr)
        m_pFisheye = new FisheyeView([this] { return m_lPort.load(); }, this);

    setAttribute(Qt::WA_OpaquePaintEvent);
    SkinManager* skin = SkinManager::GetInstance();
    if (skin == nullptr) {
        qDebug() << "CPlayWnd::Init SkinManager::GetInstance Fail m_nSubWndIndex="
                 << m_nSubWndIndex;
        return false;
    }
    skin->AddObserver(this);
    return true;
}

// ---- opening and closing ------------------------------------------------------------------------

bool CPlayWnd::Open(OpenInfo* pInfo)
{
    if (pInfo == nullptr)
        return false;
    Close();
    if (IsStream(*pInfo))
        return OpenStream(pInfo->strPath, pInfo->nTransmitMode, pInfo->nPort, pInfo->bHardDecode);
    return OpenFile(pInfo->strPath, pInfo->strKey);
}

bool CPlayWnd::OpenAndPlay(OpenInfo* pInfo, OpenerPool& pool)
{
    if (pInfo == nullptr)
        return false;
    if (!IsStream(*pInfo))
        return OpenFileInBackground(pInfo->strPath, pInfo->strKey, pool);
    // A stream's session connects on the client's own threads already, and the window plays once
    // the stream's description or media header has opened its port.
    if (!Open(pInfo))
        return false;
    emit Sig_OpenDone(m_nSubWndIndex, true);
    return true;
}

bool CPlayWnd::TakePort()
{
    if (m_lPort != -1)
        return true;
    int32_t port = -1;
    if (Kntr4_GetPort(&port) == 0 || port < 0) {
        qDebug().noquote() << QString::asprintf("CPlayWnd::TakePort Kntr4_GetPort Fail dwErr=%u",
                                                Kntr4_GetLastError(-1));
        ShowInformationBox(m_pHost->GetMainWnd(), "IDS_PlayWnd_GetPortFail", "Get port fail!");
        return false;
    }
    m_lPort = port;
    return true;
}

bool CPlayWnd::OpenFile(const QString& path, const QString& key)
{
    if (!PrepareFileOpen(path, key))
        return false;
    const int known = KnownFisheye(path);
    const bool fisheye = known >= 0 ? known == 1 : IsFisheyeRecording(path);
    if (!OpenFileOnPort(m_lPort, path.toUtf8(), fisheye, this))
        return false;
    AdoptOpenedFile(fisheye);
    return true;
}

bool CPlayWnd::OpenFileInBackground(const QString& path, const QString& key, OpenerPool& pool)
{
    Close();
    if (!PrepareFileOpen(path, key))
        return false;
    const int known = KnownFisheye(path);
    auto pending = std::make_shared<BackgroundFileOpen>(m_lPort);
    m_pBackgroundOpen = pending;
    QPointer<CPlayWnd> window(this);
    pool.Post(
        [pending, file = path.toUtf8(), path, known, user = this] {
            if (pending->IsAbandoned()) {
                Kntr4_FreePort(pending->Port());
                return;
            }
            bool fisheye = known == 1;
            bool probed = false;
            if (known < 0)
                probed = CPlayHelper::IsSRFile(path, &fisheye);
            const bool opened = OpenFileOnPort(pending->Port(), file, fisheye, user);
            if (!pending->Finish(opened, fisheye, probed)) {
                // Given up meanwhile: nobody else holds this port any more.
                Kntr4_CloseFile(pending->Port());
                Kntr4_FreePort(pending->Port());
            }
        },
        [window, pending] {
            if (window != nullptr && window->m_pBackgroundOpen == pending)
                window->FinishBackgroundOpen(true);
        });
    return true;
}

bool CPlayWnd::IsOpening() const
{
    return m_pBackgroundOpen != nullptr;
}

bool CPlayWnd::PrepareFileOpen(const QString& path, const QString& key)
{
    if (!TakePort())
        return false;
    SetDisplayCallBack(true);
    m_strFilePath = QDir::toNativeSeparators(path);
    m_bFisheyeFile = false;
    SetWatermarkCallBack(true);
    SetDecCallBack(true);
    SetFileEndCallBack(true);
    SetEncTypeChangeCallBack(true);
    if (!key.isEmpty())
        SetDecryptKey(key);
    if (Kntr4_SetStreamOpenMode(m_lPort, KNTR4_STREAM_FILE) != 1) {
        LogLayerFailure(m_lPort, "Kntr4_SetStreamOpenMode() STREAME_FILE");
        return false;
    }
    return true;
}

// Any thread that holds the port. The file index is announced only for plain video.
bool CPlayWnd::OpenFileOnPort(int32_t nPort, const QByteArray& file, bool bFisheye, void* pUser)
{
    const bool announced = Kntr4_SetFileRefCallBack(nPort, bFisheye ? nullptr : &FileRefCallBack,
                                                    bFisheye ? nullptr : pUser) != 0;
    if (!announced)
        qDebug().noquote() << QString::asprintf("Kntr4_SetFileRefCallBack() Fail GetLastError()=%u",
                                                Kntr4_GetLastError(nPort));
    if (file.isEmpty() || file.size() >= kPathBufferSize)
        return false;
    if (Kntr4_OpenFile(nPort, file.constData()) == 0) {
        qDebug().noquote() << QString::asprintf("Kntr4_OpenFile() Fail GetLastError()=%u",
                                                Kntr4_GetLastError(nPort));
        Kntr4_CloseFile(nPort);
        return false;
    }
    // A file of sound only opens, but the window would stay dark and silent about it: it is
    // refused as a file that cannot be played, and the failure says why. A picture size not known
    // before decoding (an encrypted recording) is no reason to look closer.
    int32_t width = 0;
    int32_t height = 0;
    if (Kntr4_GetPictureSize(nPort, &width, &height) == 0 &&
        Kntr4_GetLastError(nPort) == KNTR4_ERR_NO_PICTURE &&
        IsSoundOnlyFile(QString::fromUtf8(file))) {
        qDebug().noquote() << "CPlayWnd::OpenFileOnPort() the file holds sound only";
        Kntr4_CloseFile(nPort);
        return false;
    }
    Kntr4_SkipErrorData(nPort, 0);
    return true;
}

bool CPlayWnd::IsSoundOnlyFile(const QString& path)
{
    _FA_FILE_INFO_ streams;
    return CPlayHelper::AnalyzeFileInfo(path, &streams) && streams.nVideoCodec == 0 &&
           streams.nWidth == 0 && streams.nAudioCodec != 0;
}

void CPlayWnd::AdoptOpenedFile(bool bFisheye)
{
    m_bFisheyeFile = bFisheye;
    m_nPlayState = STATE_OPENED;
    m_nMediaType = MEDIA_FILE;
    ApplyVieAfterOpen();
}

bool CPlayWnd::FinishBackgroundOpen(bool bPlay)
{
    const std::shared_ptr<BackgroundFileOpen> pending = std::move(m_pBackgroundOpen);
    if (pending->Probed())
        RememberFisheye(QDir::fromNativeSeparators(m_strFilePath), pending->Fisheye());
    bool done = pending->Opened();
    if (done)
        AdoptOpenedFile(pending->Fisheye());
    if (!bPlay)
        return done;
    done = done && Play(false);
    emit Sig_OpenDone(m_nSubWndIndex, done);
    return done;
}

int CPlayWnd::KnownFisheye(const QString& path) const
{
    const QFileInfo file(path);
    if (path == m_strProbedPath && file.size() == m_nProbedSize &&
        file.lastModified() == m_probedModified)
        return m_bProbedFisheye ? 1 : 0;
    return -1;
}

void CPlayWnd::RememberFisheye(const QString& path, bool bFisheye)
{
    const QFileInfo file(path);
    m_strProbedPath = path;
    m_nProbedSize = file.size();
    m_probedModified = file.lastModified();
    m_bProbedFisheye = bFisheye;
}

// Reading the marking means probing the file, so the answer is kept: reopening the same unchanged
// file (a synchronized start, playing it again) does not read it a second time.
bool CPlayWnd::IsFisheyeRecording(const QString& path)
{
    bool fisheye = false;
    // A probe that cannot read the file says nothing about it: the file is taken as plain video,
    // and asked again next time.
    if (!CPlayHelper::IsSRFile(path, &fisheye))
        return false;
    RememberFisheye(path, fisheye);
    return fisheye;
}

bool CPlayWnd::OpenStream(const QString& url, int nTransmitMode, int nTransmitPort,
                          bool bHardDecode)
{
    if (!TakePort())
        return false;
    // Probing a URL would open a second connection to the peer on the GUI thread; a stream is
    // taken as plain video.
    m_bFisheyeFile = false;
    SetHardDecode(bHardDecode);
    SetDisplayCallBack(true);
    SetWatermarkCallBack(true);
    SetDecCallBack(true);
    SetEncTypeChangeCallBack(true);
    if (Kntr4_SetStreamOpenMode(m_lPort, KNTR4_STREAM_REALTIME) != 1) {
        LogLayerFailure(m_lPort, "Kntr4_SetStreamOpenMode() STREAME_REALTIME");
        Kntr4_CloseStream(m_lPort);
        return false;
    }
    Kntr4_SkipErrorData(m_lPort, 0);
    // The fields the callbacks read are set before the session can deliver anything.
    m_strFilePath = url;
    m_nTransmitMode = nTransmitMode;
    m_nTransmitPort = nTransmitPort;
    m_streamThumbnail.Reset();
    m_nMediaType = MEDIA_STREAM;
    if (!CreateNetSession(url, nTransmitMode, nTransmitPort)) {
        m_nMediaType = MEDIA_NONE;
        return false;
    }
    m_nPlayState = STATE_OPENED;
    ApplyVieAfterOpen();
    return true;
}

bool CPlayWnd::Close()
{
    if (m_pBackgroundOpen != nullptr && m_pBackgroundOpen->Abandon()) {
        // The worker still opens on the port and releases it; the window goes on with a new one.
        m_pBackgroundOpen.reset();
        m_lPort = -1;
        ForgetMedium();
        return TakePort();
    }
    if (m_pBackgroundOpen != nullptr)
        FinishBackgroundOpen(false);
    if (m_lPort < 0)
        return false;
    Stop();
    m_bFileRefCreated = false;
    if (m_nMediaType == MEDIA_FILE && Kntr4_CloseFile(m_lPort) == 0) {
        LogLayerFailure(m_lPort, "Kntr4_CloseFile()");
    } else if (m_nMediaType == MEDIA_STREAM && Kntr4_CloseStream(m_lPort) == 0) {
        LogLayerFailure(m_lPort, "Kntr4_CloseStream()");
    }
    ForgetMedium();
    // A step or seek still returning from the port frees it itself; the window goes on with a new
    // one.
    if (!m_stepper.TakeOverPort(m_lPort) && Kntr4_FreePort(m_lPort) == 0) {
        LogLayerFailure(m_lPort, "Kntr4_FreePort()");
        return false;
    }
    m_lPort = -1;
    int32_t port = -1;
    if (Kntr4_GetPort(&port) == 0 || port < 0) {
        qDebug().noquote() << QString::asprintf("Kntr4_GetPort() Fail m_nSubWndIndex=%d",
                                                m_nSubWndIndex);
        return false;
    }
    m_lPort = port;
    return true;
}

bool CPlayWnd::Stop()
{
    // A stop before the file has opened gives the open up: nothing starts playing after it.
    if (IsOpening())
        return Close();
    m_pFisheye->StopAutoScan();
    // The steps and seeks not started go; the stop of the port below gives up the one under way.
    m_stepper.Drop();
    m_bRepeatResumeAfterSeek = false;
    if (m_nPlayState == STATE_NONE || m_nPlayState == STATE_STOPPED)
        return true;
    const bool indexBuilt = m_bFileRefCreated;
    ResetPlayParams();
    m_bFileRefCreated = indexBuilt;
    if (m_lPort < 0)
        return false;
    CloseNetSession();
    if (Kntr4_Stop(m_lPort) == 0)
        qDebug().noquote() << QString::asprintf("Kntr4_Stop() Fail deError=%u",
                                                Kntr4_GetLastError(m_lPort));
    // Nothing the stopped play posted may reach the GUI thread any more.
    m_poster.EndOpening();
    m_noDataTimer.Cancel();
    m_nPlayState = STATE_STOPPED;
    // A stopped window shows its background, not the last picture stretched over it.
    ClearSurface();
    m_pHost->PicturesReleased();
    SetImageScaleMode(m_nImageScaleMode);
    update();
    return true;
}

bool CPlayWnd::On_NetStreamDisconnect()
{
    Close();
    emit Sig_UpdateCtrlStatus();
    ShowInformationBox(m_pHost->GetMainWnd(), "IDS_NetStream_NetStreamDisconnect",
                       "Net Stream Disconnect!");
    return true;
}

void CPlayWnd::AfterStreamPortOpened(bool bFromCodecInfo)
{
    Q_ASSERT(QThread::currentThread() == thread());
    Kntr4_SkipErrorData(m_lPort, 0);
    Play(true);
    // The silence counts from here, and on from each block while the stream plays.
    m_noDataTimer.Restart(m_nNoDataTimeoutMs);
    emit Sig_NetStreamStartSound(m_nSubWndIndex);
    if (bFromCodecInfo) {
        m_nMediaType = MEDIA_STREAM;
        emit Sig_MarkInvalidFile(m_strFilePath, true);
    }
    // The window plays now, whichever way its port opened (an HLS or HTTP stream brings its media
    // header): the main window's status and buttons follow.
    emit Sig_UpdateCtrlStatus();
}

void CPlayWnd::ForgetMedium()
{
    // Nothing of the closed medium may reach the GUI thread any more, nor stay on the screen: a
    // window reopened to wait (a synchronized start) shows black until its own picture comes.
    m_poster.EndOpening();
    ClearSurface();
    if (m_nMediaType != MEDIA_NONE)
        m_pHost->PicturesReleased();
    m_strFilePath.clear();
    m_bSyncGroup = false;
    // The medium is closed whatever the port does next: the window no longer reports it.
    m_nPlayState = STATE_NONE;
    m_nMediaType = MEDIA_NONE;
}

void CPlayWnd::ClearSurface()
{
    if (auto* surface = qobject_cast<VideoSurfaceLabel*>(m_pDisplayWnd))
        surface->Clear();
}

int32_t CPlayWnd::PortToStopOnClose()
{
    m_stepper.Drop();
    const bool playing = m_nPlayState == STATE_PLAYING || m_nPlayState == STATE_PAUSED;
    return playing && !IsOpening() ? m_lPort.load() : -1;
}

int CPlayWnd::GetPort() const
{
    return m_lPort;
}

int CPlayWnd::GetMediaType() const
{
    return m_nMediaType;
}

QString CPlayWnd::GetFilePath() const
{
    return m_strFilePath;
}

bool CPlayWnd::IsFisheyeFile() const
{
    return !m_strFilePath.isEmpty() && m_bFisheyeFile;
}

int CPlayWnd::GetPlayState() const
{
    return m_nPlayState;
}

bool CPlayWnd::IsHardDecode() const
{
    return m_nHardDecode == 1;
}

bool CPlayWnd::SetHardDecode(bool bHard)
{
    m_nHardDecode = bHard ? 1 : 0;
    return true;
}

bool CPlayWnd::SetFisheyePTZ(bool bOn)
{
    m_pFisheye->SetPTZ(bOn);
    return true;
}

bool CPlayWnd::IsFisheyePTZ() const
{
    return m_pFisheye->IsPTZ();
}

bool CPlayWnd::PTZControl(int nCode)
{
    return m_pFisheye->PTZControl(nCode);
}

bool CPlayWnd::SRRotate()
{
    return m_pFisheye->SRRotate();
}

bool CPlayWnd::OnAutoTransTimer()
{
    return m_pFisheye->OnAutoTransTimer();
}

void CPlayWnd::ChangeViewMode(int nMode)
{
    m_pFisheye->ChangeViewMode(nMode);
    if (!m_bFisheyeFile)
        return;
    // The view takes its own shape in the window, and a paused picture is shown in it at once.
    m_nWidthScale = FisheyeWidthScale();
    SetImageScaleMode(m_nImageScaleMode);
    if (m_nPlayState == STATE_PAUSED)
        RefreshPlayEx(0);
}

int CPlayWnd::FisheyeWidthScale() const
{
    // The dewarped view is twice as wide as the recorded picture; the raw view is that picture.
    return m_bFisheyeFile && m_pFisheye->GetViewMode() != 0 ? 2 : 1;
}

int CPlayWnd::GetViewMode() const
{
    return m_pFisheye->GetViewMode();
}

void CPlayWnd::SetAutoSpeed(int nSpeed)
{
    m_pFisheye->SetAutoSpeed(nSpeed);
}

bool CPlayWnd::IsPTZAutoScan() const
{
    return m_pFisheye->IsAutoScan();
}

// ---- helpers ------------------------------------------------------------------------------------

void CPlayWnd::UpdateSkin()
{
    SkinManager* skin = ApplySkinStyleSheet(this, kSkinGroupPlayWnd);
    if (skin == nullptr)
        return;
    m_clrBackground = skin->GetResColor(kSkinGroupPlayWnd, 0);
    m_strZoomCursor = skin->GetOtherResPath(kSkinGroupPlayWnd, 1);
    m_clrZoomRect = skin->GetResColorRef(kSkinGroupPlayWnd, 2);
}
