// The play window's network stream: the stream-client session, the data kinds it delivers (fed
// straight into the playback port on the client's thread), the lost-stream handling and the
// stream's thumbnail.
#include "CPlayWnd.h"

#include <cstring>
#include <utility>

#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QThread>

#include "InformationBox.h"
#include "LayerFailureLog.h"
#include "PlayWndHost.h"
#include "Ravlink.h"
#include "media/MediaHeader.h"

namespace {

// Asked of the port when a session description or a media header opens the stream; codec
// information asks for three times as much, 18432000.
constexpr unsigned kStreamPoolBytes = 6144000;
constexpr unsigned kCodecInfoPoolBytes = 18432000;
constexpr unsigned kMediaInfoDisplayFrames = 6;
constexpr unsigned kCodecInfoDisplayFrames = 15;
constexpr int kCodecInfoBytes = 6;
constexpr qint64 kRefusalLogIntervalMs = 1000;

// Filters a code from the peer: a listed code comes back unchanged and an unlisted one as 0, the
// same result as a 0 that was really sent.
uint16_t KnownOrZero(uint16_t value, std::initializer_list<uint16_t> known)
{
    for (uint16_t code : known)
        if (code == value)
            return value;
    return 0;
}

// Codec information is three u16: system format, video codec, audio codec. Only the formats and
// codecs the stream path plays are kept; anything else becomes 0 (unknown).
MediaHeader HeaderFromCodecInfo(const unsigned char* data)
{
    uint16_t values[3];
    // Copied rather than cast, since a byte pointer need not be aligned for u16. The values are
    // read in the machine's own byte order, and the caller must already have checked that six
    // bytes are there.
    std::memcpy(values, data, sizeof(values));
    const std::initializer_list<uint16_t> codecs = {VIDEO_H264, AUDIO_AAC, AUDIO_G711_ULAW,
                                                    AUDIO_G711_ALAW};
    MediaHeader header;
    header.magic = MAGIC_MEDIA_HEADER;
    header.version = MEDIA_HEADER_VERSION;
    header.systemFormat = KnownOrZero(values[0], {SYSTEM_MPEG2_PS, SYSTEM_MPEG2_TS, SYSTEM_RTP});
    header.videoCodec = KnownOrZero(values[1], codecs);
    header.audioCodec = KnownOrZero(values[2], codecs);
    // The three values carry no channel count, so one channel is stated.
    header.audioChannels = 1;
    return header;
}

qint64 MonotonicMs()
{
    QElapsedTimer clock;
    // Starting the timer stamps the present time, and the distance from the clock's own reference
    // is the reading. Only the difference between two readings means anything.
    clock.start();
    return clock.msecsSinceReference();
}

const char* DataKindName(int kind)
{
    return kind == RVL_DATA_VIDEO   ? "videoData"
           : kind == RVL_DATA_AUDIO ? "audioData"
                                    : "multiData";
}

}  // namespace

// ---- the session --------------------------------------------------------------------------------

bool CPlayWnd::CreateNetSession(const QString& url, int nTransmitMode, int nTransmitPort)
{
    const QByteArray text = url.toUtf8();
    const int32_t session = RVL_Create(text.constData(), 0);
    if (session == -1) {
        ShowInformationBox(m_pHost->GetMainWnd(), "IDS_NetStream_CreateConnectFail",
                           "Create Conversation Fail!");
        return false;
    }
    // The session number and the flags are set before RVL_Open(), because from then on blocks can
    // arrive on the client's thread. Resetting the flags later could wipe out what a first block
    // had recorded.
    m_lSession = session;
    m_bStreamOpened = false;
    m_bStreamDataSeen = false;
    m_bStreamSilenceExpected = false;
    RVL_SetTransmitMode(session, nTransmitMode, nTransmitPort);
    // Registered before the session opens, so that a message sent during opening already finds its
    // receiver.
    RVL_SetMsgCallBack(session, &NetMsgCallBack, this);
    if (RVL_Open(session, &NetDataCallBack, this) < 0) {
        ShowInformationBox(m_pHost->GetMainWnd(), "IDS_NetStream_OpenConnectFail",
                           "Open Conversation Fail!");
        // The session already exists when opening fails, so it is closed and destroyed here. With
        // m_lSession back at -1, a later CloseNetSession() finds nothing to do.
        RVL_Close(session);
        RVL_Destroy(session);
        m_lSession = -1;
        m_bStreamOpened = false;
        return false;
    }
    return true;
}

bool CPlayWnd::CloseNetSession()
{
    // A second call, or one without a session, skips the block and still returns true.
    const int32_t session = m_lSession;
    if (session >= 0) {
        RVL_Close(session);
        RVL_Destroy(session);
        m_lSession = -1;
        m_bStreamOpened = false;
    }
    return true;
}

void CPlayWnd::SetNoDataTimeout(int nMilliseconds)
{
    // Does not touch m_noDataTimer: a wait already running keeps its length, and the new limit
    // counts from the next WatchStreamSilence().
    m_nNoDataTimeoutMs = nMilliseconds;
}

void CPlayWnd::SetStreamClock(std::function<qint64()> clock)
{
    m_streamClock = std::move(clock);
}

qint64 CPlayWnd::StreamNowMs() const
{
    // The stamp on each block and the silence measured against it both come through here, so they
    // share one clock. An empty function falls back to the monotonic clock.
    return m_streamClock ? m_streamClock() : MonotonicMs();
}

void CPlayWnd::NetDataCallBack(int32_t, int32_t nKind, void* pData, int32_t nLength, void* pUser)
{
    // pUser is the `this` passed to RVL_Open(). The result of InputNetStreamData() goes no
    // further, so a refused block does not stop the client.
    if (pUser != nullptr)
        static_cast<CPlayWnd*>(pUser)->InputNetStreamData(
            nKind, static_cast<const unsigned char*>(pData), nLength);
}

void CPlayWnd::NetMsgCallBack(int32_t, int32_t nKind, char* pText, int32_t nLength, void* pUser)
{
    if (pUser != nullptr)
        static_cast<CPlayWnd*>(pUser)->InputNetStreamMsg(nKind, pText, nLength);
}

// ---- data kinds (the client's thread) -----------------------------------------------------------

bool CPlayWnd::InputNetStreamData(int nKind, const unsigned char* pData, int nLength)
{
    // A zero length passes. A negative one must stop here, because the cast to uint32_t below
    // would turn -1 into 4294967295.
    if (pData == nullptr || nLength < 0)
        return false;
    switch (nKind) {
        case RVL_DATA_SDP:
            // The first successful open wins among the session description, codec information and
            // media information. A failed one leaves the flag false, so the next block of such a
            // kind tries again.
            if (!m_bStreamOpened && OpenStreamBySdp(pData, nLength))
                m_bStreamOpened = true;
            return true;
        case RVL_DATA_VIDEO:
        case RVL_DATA_AUDIO:
        case RVL_DATA_MULTIPLEX:
            // The camera is alive whether or not the port takes the block.
            m_nLastStreamDataMs = StreamNowMs();
            if (Kntr4_InputData(m_lPort, pData, static_cast<uint32_t>(nLength)) != 1) {
                LogRefusedBlock(nKind);
                return false;
            }
            // Set only once the port has taken a block. While it refuses them all the flag stays
            // false, and WatchStreamSilence() reports a disconnect even though data arrives.
            m_bStreamDataSeen = true;
            return true;
        case RVL_DATA_CODECINFO:
            if (m_bStreamOpened)
                return true;
            // A peer's short block would be read past its end.
            if (nLength < kCodecInfoBytes) {
                qDebug() << "CPlayWnd::InputNetStreamData() RVL_DATA_CODECINFO dropped, length"
                         << nLength;
                return false;
            }
            // The header is a temporary that lives until this whole condition has been evaluated,
            // which covers the port's open call inside.
            if (OpenStreamByCodecInfo(HeaderFromCodecInfo(pData)))
                m_bStreamOpened = true;
            return true;
        case RVL_DATA_MEDIAINFO:
            if (m_bStreamOpened)
                return true;
            if (m_lPort < 0)
                return false;
            // The length must match exactly, because OpenStreamPortFromHeader() tells the port
            // MEDIA_HEADER_SIZE whatever the block really held.
            if (nLength != static_cast<int>(MEDIA_HEADER_SIZE)) {
                qDebug() << "CPlayWnd::InputNetStreamData() RVL_DATA_MEDIAINFO dropped, length"
                         << nLength;
                return false;
            }
            if (OpenStreamByMediaInfo(pData))
                m_bStreamOpened = true;
            return true;
        default:
            return true;
    }
}

void CPlayWnd::LogRefusedBlock(int nKind)
{
    // A refused stream refuses block after block: one line a second, with the count.
    ++m_nRefusedBlocks;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Refusals inside the second are only counted. If the last line is old and blocks are refused
    // at 0, 400 and 1100 ms, the first logs refused=1, the second nothing and the third refused=2.
    if (now - m_nRefusedLoggedAt < kRefusalLogIntervalMs)
        return;
    qDebug().noquote() << QString::asprintf(
        "CPlayWnd::InputNetStreamData() Kntr4_InputData %s Fail GetLastError()=%u "
        "m_nSubWndIndex=%d refused=%d",
        DataKindName(nKind), Kntr4_GetLastError(m_lPort), m_nSubWndIndex, m_nRefusedBlocks);
    m_nRefusedLoggedAt = now;
    m_nRefusedBlocks = 0;
}

bool CPlayWnd::InputNetStreamMsg(int nKind, const char*, int)
{
    // After either message a gap in the data no longer means a lost camera, so
    // WatchStreamSilence() neither reports it nor waits again once data has been seen.
    if (nKind == RVL_MSG_STREAM_END || nKind == RVL_MSG_UNPACED)
        m_bStreamSilenceExpected = true;
    // A stream its sender ended has delivered all it has: the port plays that out to the last
    // picture and then ends the window as a file's end does. Only a lost stream is cut off.
    if (nKind == RVL_MSG_STREAM_END && m_bStreamOpened && SetFileEndCallBack(true) &&
        Kntr4_InputData(m_lPort, nullptr, 0) == 1)
        return true;
    // A stream end gets here only when the stream was not open, the end callback could not be set
    // or the port did not take the end mark. The signal is posted because this runs on the
    // client's thread.
    if (nKind == RVL_MSG_STREAM_END || nKind == STREAM_CLOSE)
        m_poster.Post([this] { emit Sig_NetStreamDisconnect(); });
    return true;
}

void CPlayWnd::WatchStreamSilence()
{
    Q_ASSERT(QThread::currentThread() == thread());
    m_noDataTimer.Cancel();
    // No block was ever accepted, so there is no stamp to measure from: the stream counts as lost
    // at once, paused or not.
    if (!m_bStreamDataSeen) {
        emit Sig_NetStreamDisconnect();
        return;
    }
    const qint64 silentMs = StreamNowMs() - m_nLastStreamDataMs;
    // A camera that hangs with its connection open sends nothing and says nothing: only this
    // watch tells it, long before the session's own limit would.
    if (m_bStreamSilenceExpected)
        return;
    // A pause waits the full limit again. Otherwise only the rest is waited: with a limit of 5000
    // ms and the last block 1800 ms ago, the timer restarts for 3200 ms.
    if (m_nPlayState == STATE_PAUSED || silentMs < m_nNoDataTimeoutMs) {
        const qint64 leftMs =
            m_nPlayState == STATE_PAUSED ? m_nNoDataTimeoutMs : m_nNoDataTimeoutMs - silentMs;
        m_noDataTimer.Restart(static_cast<int>(leftMs));
        return;
    }
    emit Sig_NetStreamDisconnect();
}

// ---- opening the port (the client's thread, then the GUI thread) --------------------------------

bool CPlayWnd::OpenStreamBySdp(const unsigned char* pData, int nLength)
{
    if (m_lPort < 0)
        return false;
    // The structure points straight into the client's block; no copy is made here.
    const KNTR4_SESSION_INFO session{KNTR4_SESSION_SDP, nLength,
                                     reinterpret_cast<const char*>(pData)};
    if (Kntr4_OpenStreamAdvanced(m_lPort, KNTR4_SESSION_SDP, &session, kStreamPoolBytes) != 1) {
        LogLayerFailure(m_lPort, "CPlayWnd::InputNetStreamData() Kntr4_OpenStreamAdvanced");
        return false;
    }
    // Posted because this is the client's thread. The signal's argument is true only when codec
    // information opened the port.
    m_poster.Post([this] { emit Sig_StreamPortOpened(false); });
    return true;
}

// Shared by both header paths, which differ in pool size and display frames. The display buffer is
// set on the opened stream, and the caller marks the stream open only when both calls succeed.
bool CPlayWnd::OpenStreamPortFromHeader(const unsigned char* pHeader, unsigned nBufPoolSize,
                                        unsigned nDisplayFrames)
{
    if (m_lPort < 0)
        return false;
    if (Kntr4_OpenStream(m_lPort, pHeader, MEDIA_HEADER_SIZE, nBufPoolSize) != 1) {
        LogLayerFailure(m_lPort,
                        "CPlayWnd::InputNetStreamData() RVL_DATA_MEDIAINFO Kntr4_OpenStream");
        return false;
    }
    if (Kntr4_SetDisplayBuf(m_lPort, nDisplayFrames) != 1) {
        LogLayerFailure(m_lPort,
                        "CPlayWnd::InputNetStreamData() RVL_DATA_MEDIAINFO Kntr4_SetDisplayBuf");
        return false;
    }
    return true;
}

bool CPlayWnd::OpenStreamByMediaInfo(const unsigned char* pHeader)
{
    if (!OpenStreamPortFromHeader(pHeader, kStreamPoolBytes, kMediaInfoDisplayFrames))
        return false;
    m_poster.Post([this] { emit Sig_StreamPortOpened(false); });
    return true;
}

bool CPlayWnd::OpenStreamByCodecInfo(const MediaHeader& header)
{
    // The header built from codec information is passed as raw bytes, just like one received from
    // the peer, but with the larger pool and 15 display frames instead of 6.
    if (!OpenStreamPortFromHeader(reinterpret_cast<const unsigned char*>(&header),
                                  kCodecInfoPoolBytes, kCodecInfoDisplayFrames))
        return false;
    m_poster.Post([this] { emit Sig_StreamPortOpened(true); });
    return true;
}
