// The 500 ms refresh of the time display, the state of the controls, and play control: play or
// pause, stop, speed, frame steps, volume and what happens when a file ends.
#include <algorithm>

#include <QFontMetrics>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QTimer>

#include "CCustomSlider.h"
#include "CDlgShow.h"
#include "CLanguageParser.h"
#include "CMirovoDlg.h"
#include "CPlayHelper.h"
#include "CPlaylist.h"
#include "CustomPlayerSlider.h"
#include "ItemFileInfo.h"
#include "LanguageText.h"
#include "OpenInfo.h"
#include "PlayProgressMath.h"
#include "Refusal.h"
#include "SkinManager.h"

namespace {
constexpr uint32_t kSliderMax = 65535;
constexpr int kMaxNameWidth = 300;

// Indexes of the state sheets of the main window's skin group.
enum StateSheet {
    kSheetMaximize = 0,
    kSheetRestore = 1,
    kSheetMuted = 2,
    kSheetSound = 3,
    kSheetLoud = 4,
    kSheetPlay = 5,
    kSheetPause = 6,
    kSheetFullScreen = 7,
    kSheetExitFullScreen = 8,
    kSheetTopModeFirst = 9,
    kSheetPlayModeFirst = 12,
};

void ApplyStateSheet(QPushButton* button, int index)
{
    if (SkinManager* skin = SkinManager::PeekInstance()) {
        const QString sheet = skin->GetResStyleSheet(0, index);
        if (!sheet.isEmpty() && button->styleSheet() != sheet)
            button->setStyleSheet(sheet);
    }
}

QString Clock(uint32_t seconds)
{
    return QString("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QChar('0'))
        .arg(seconds % 3600 / 60, 2, 10, QChar('0'))
        .arg(seconds % 60, 2, 10, QChar('0'));
}

// A translated speed text must carry the one number; one that does not falls back to English.
QString SpeedText(const char* key, const char* english, int factor)
{
    const QString text = LanguageText(key, english);
    const QString filled = CLanguageParser::FillNumber(text, factor);
    return filled != text ? filled : CLanguageParser::FillNumber(english, factor);
}
}  // namespace

bool CMirovoDlg::On_PlayerTimer()
{
    if (m_pDlgShow == nullptr)
        return false;
    const uint32_t frames = m_pDlgShow->GetFileTotalFrames();
    uint32_t total = 0, played = 0, frame = 0, value = 0;
    if (frames != 0) {
        total = m_pDlgShow->GetFileTime();
        played = m_pDlgShow->GetPlayedTime();
        if (played > total)
            played = 0;
        frame = m_pDlgShow->GetCurrentFrameNum();
        if (frame == static_cast<uint32_t>(-1)) {
            frame = 0;
            played = 0;
        }
        value = total == 0 ? playprogress::ValueOfFrame(frame, frames, kSliderMax)
                           : playprogress::ValueOfSeconds(played, total, kSliderMax);
    }
    const int sel = m_pDlgShow->GetSelWndIndex();
    if (IsActiveState(m_pDlgShow->GetPlayState())) {
        m_pLabFrameIndex->setText(QString("%1/%2").arg(frame).arg(frames));
        m_pLabCurPlayTime->setText(Clock(played));
        m_pLabWholeTime->setText(Clock(total));
        const int type = m_pDlgShow->GetWndMediaType(sel);
        const QString path = m_pDlgShow->GetWndFilePath(sel);
        const QString name =
            type == 1 ? CPlayHelper::GetFileNameFormPath(path) : (type == 2 ? path : QString());
        m_pLabFileName->setText(
            QFontMetrics(m_pLabFileName->font()).elidedText(name, Qt::ElideMiddle, kMaxNameWidth));
        m_pLabFileName->setToolTip(name);
        if (!m_bProgressSliderPressed)
            m_pSliderPlayProgress->SetValue(static_cast<int>(value));
    } else {
        m_pLabFrameIndex->clear();
        m_pLabFileName->clear();
        m_pLabCurPlayTime->setText(Clock(0));
        m_pLabWholeTime->setText(Clock(0));
        m_pSliderPlayProgress->SetValue(0);
    }
    QMap<QString, PlayProgressInfo> progress;
    for (int i = 0; i < kMaxPlayWnds; ++i) {
        if (!IsActiveState(m_pDlgShow->GetWndPlayState(i)))
            continue;
        const QString path = m_pDlgShow->GetWndFilePath(i);
        if (path.isEmpty() || progress.contains(path))
            continue;
        PlayProgressInfo info;
        info.nTotalTime = m_pDlgShow->GetWndFileTime(i);
        info.nPlayedTime = m_pDlgShow->GetWndPlayedTime(i);
        if (info.nPlayedTime > info.nTotalTime)
            info.nPlayedTime = 0;
        progress.insert(path, info);
    }
    for (int i = 0; i < kMaxPlayWnds; ++i) {
        const QString path = m_pDlgShow->GetWndFilePath(i);
        if (m_pDlgShow->GetWndPlayState(i) == 3 && !path.isEmpty() && !progress.contains(path))
            progress.insert(path, PlayProgressInfo());
    }
    if (!progress.isEmpty())
        m_pPlaylist->UpdatePlayProgress(progress);
    UpdateSyncPanelsTime();
    return true;
}

bool CMirovoDlg::On_UpdateCtrlsState()
{
    if (m_pDlgShow == nullptr || m_pBtnPlayOrPause == nullptr)
        return false;
    const int sel = m_pDlgShow->GetSelWndIndex();
    int active = 0, visible = 0;
    bool stream = false, selStream = false;
    for (int i = 0; i < kMaxPlayWnds; ++i) {
        if (!IsActiveState(m_pDlgShow->GetWndPlayState(i)))
            continue;
        ++active;
        if (i < m_pDlgShow->GetPlayWndNum())
            ++visible;
        const bool isStream = m_pDlgShow->GetWndMediaType(i) == 2;
        stream = stream || isStream;
        selStream = selStream || (i == sel && isStream);
    }
    const bool selActive = IsActiveState(m_pDlgShow->GetWndPlayState(sel));
    const bool sync = m_pDlgShow->IsSyncPlay();
    m_pBtnSyncPlay->setEnabled(!stream && active >= 2);
    m_pBtnSyncPlay->setDown(sync);
    m_pBtnLastFrame->setEnabled(!sync && !selStream && selActive);
    m_pBtnNextFrame->setEnabled(!sync && !selStream && selActive);
    m_pBtnSlow->setEnabled(sync || (!selStream && selActive));
    m_pBtnFast->setEnabled(sync || (!selStream && selActive));
    m_pBtnReversePlay->setEnabled(!sync && !selStream && selActive);
    m_pBtnReversePlay->setDown(m_pDlgShow->IsBackPlay());
    // The window's own maximise (m_bMaximized) leaves the platform's maximised state off.
    ApplyStateSheet(m_pBtnMax, m_bMaximized ? kSheetRestore : kSheetMaximize);
    ApplyStateSheet(m_pBtnMute,
                    m_bMute ? kSheetMuted : (m_nVolume > 100 ? kSheetLoud : kSheetSound));
    ApplyStateSheet(m_pBtnTopMode, kSheetTopModeFirst + std::clamp(m_nTopMode, 0, 2));
    ApplyStateSheet(
        m_pBtnPlayMode,
        kSheetPlayModeFirst + (m_nPlayMode >= 2 && m_nPlayMode <= 4 ? m_nPlayMode - 1 : 0));
    ApplyStateSheet(m_pBtnFullScreen, m_bFullScreen ? kSheetExitFullScreen : kSheetFullScreen);
    m_pBtnVelund->setEnabled(!selStream && selActive);
    m_pBtnPartZoom->setEnabled(selActive);
    m_pBtnCapPic->setEnabled(selActive);
    m_pBtnConCapPic->setEnabled(selActive && !(selStream && m_pDlgShow->IsWndHardDecode(sel)));
    UpdateSRUI();
    m_pBtnConCapPic->setDown(m_pDlgShow->IsConCapturing());
    m_pBtnFullScreen->setEnabled(m_bFullScreen || visible >= 1);
    m_pBtnFullScreen->setDown(m_bFullScreen);

    switch (m_pDlgShow->GetPlayState()) {
        case 1:
            m_pSliderPlayProgress->SetActive(true);
            ApplyStateSheet(m_pBtnPlayOrPause, kSheetPause);
            m_pBtnPlayOrPause->setEnabled(!selStream);
            m_pBtnStop->setEnabled(true);
            break;
        case 2:
            m_pSliderPlayProgress->SetActive(true);
            ApplyStateSheet(m_pBtnPlayOrPause, kSheetPlay);
            m_pBtnPlayOrPause->setEnabled(true);
            m_pBtnStop->setEnabled(true);
            break;
        case 4:
            break;
        default:
            m_pLabFrameIndex->clear();
            m_pLabCurPlayTime->setText(Clock(0));
            m_pLabWholeTime->setText(Clock(0));
            m_pSliderPlayProgress->SetValue(0);
            m_pSliderPlayProgress->SetActive(false);
            ApplyStateSheet(m_pBtnPlayOrPause, kSheetPlay);
            m_pBtnPlayOrPause->setEnabled(true);
            m_pBtnStop->setEnabled(false);
            break;
    }
    UpdateCtrlTexts();
    m_pDlgShow->UpdateStartPageWnd();
    UpdateRepeatMarks();
    ChangePlaylistCtrlPos();
    return true;
}

bool CMirovoDlg::UpdatePlayStatusText()
{
    QString status;
    switch (m_pDlgShow->GetPlayState()) {
        case 1: {
            const int step = m_pDlgShow->GetPlaySpeed();
            if (step == 0) {
                status = LanguageText("IDS_Global_Play", "Playing");
            } else {
                const int factor = 1 << std::min(std::abs(step), 16);
                status = step > 0 ? SpeedText("IDS_MainWnd_SpeedUp", "Speed * %d", factor)
                                  : SpeedText("IDS_MainWnd_SpeedDown", "Speed / %d", factor);
            }
            break;
        }
        case 2:
            status = LanguageText("IDS_Global_Pause", "Pause");
            break;
        default:
            status = LanguageText("IDS_MainWnd_Ready", "Ready");
            break;
    }
    m_pLabPlayStatus->setText(status);
    return true;
}

bool CMirovoDlg::On_PlayOrPause()
{
    if (m_pDlgShow == nullptr)
        return false;
    if (IsActiveState(m_pDlgShow->GetPlayState())) {
        if (m_pDlgShow->GetWndMediaType(m_pDlgShow->GetSelWndIndex()) != 2)
            m_pDlgShow->PlayOrPause();
        return true;
    }
    if (m_pPlaylist == nullptr || m_pDlgShow->IsSyncPlay())
        return false;
    const QList<QListWidgetItem*> rows = m_pPlaylist->selectedItems();
    if (rows.isEmpty())
        return true;
    OpenInfo info;
    bool filled = false;
    for (QListWidgetItem* row : rows) {
        OpenInfo candidate;
        if (!m_pPlaylist->GetOpenInfoByItem(row, &candidate))
            continue;
        info = candidate;
        filled = true;
        bool exists = false;
        if (CPlayHelper::IsFileExist(info.strPath, &exists) && exists)
            break;
    }
    if (filled)
        On_OpenFileInSelWnd(&info);
    return true;
}

bool CMirovoDlg::On_Stop()
{
    if (m_pDlgShow == nullptr || m_pDlgShow->GetPlayState() == 3)
        return false;
    const bool sync = m_pDlgShow->IsSyncPlay();
    m_pDlgShow->SyncStop();
    if (sync)
        On_SyncPlay();
    On_UpdateCtrlsState();
    FollowPlayState();
    return true;
}

bool CMirovoDlg::On_Fast()
{
    if (refusal::ForStream(this, m_pDlgShow) || !IsActiveState(m_pDlgShow->GetPlayState()))
        return false;
    return m_pDlgShow->Fast();
}

bool CMirovoDlg::On_Slow()
{
    if (refusal::ForStream(this, m_pDlgShow) || !IsActiveState(m_pDlgShow->GetPlayState()))
        return false;
    return m_pDlgShow->Slow();
}

bool CMirovoDlg::On_FrameForward()
{
    if (refusal::ForStream(this, m_pDlgShow) || !IsActiveState(m_pDlgShow->GetPlayState()))
        return false;
    return m_pDlgShow->FrameForward();
}

bool CMirovoDlg::On_FrameBackward()
{
    if (refusal::ForStream(this, m_pDlgShow) || !IsActiveState(m_pDlgShow->GetPlayState()))
        return false;
    if (!m_pDlgShow->IsFileRefCreated())
        return refusal::Tell(this, "IDS_MainWnd_FileRefNotDone",
                             "Generate file index,please wait...");
    return m_pDlgShow->FrameBackward();
}

bool CMirovoDlg::On_SetPlayProgress(int sliderValue)
{
    const int state = m_pDlgShow->GetPlayState();
    if (state == 0 || state == 3 || sliderValue < 0)
        return false;
    const auto value = static_cast<uint32_t>(sliderValue);
    if (m_config.setting.PlayLocateMode == 1) {
        const uint32_t frame =
            playprogress::FrameOfValue(m_pDlgShow->GetFileTotalFrames(), value, kSliderMax);
        if (frame == m_pDlgShow->GetCurrentFrameNum())
            return false;
        return m_pDlgShow->SetFramePos(static_cast<int>(frame));
    }
    const uint64_t seconds = uint64_t{m_pDlgShow->GetFileTime()} * value / kSliderMax;
    return m_pDlgShow->SetTimePos(static_cast<int>(seconds));
}

bool CMirovoDlg::On_VolumeChanged(int value)
{
    if (m_pDlgShow == nullptr || value < 0 || value > 100)
        return false;
    m_pDlgShow->SetWndVolume(m_pDlgShow->GetSelWndIndex(), true, value, true);
    return FollowVolume(value);
}

bool CMirovoDlg::On_Mute()
{
    m_bMute = !m_bMute;
    m_pDlgShow->SetWndVolume(m_pDlgShow->GetSelWndIndex(), !m_bMute, m_bMute ? 0 : m_nVolume,
                             false);
    On_UpdateCtrlsState();
    return true;
}

bool CMirovoDlg::On_MarkInvalidFile(QString path, bool /*invalid*/)
{
    // A window that reported a file unplayable and then played it after all: the mark goes.
    return m_pPlaylist != nullptr && m_pPlaylist->MarkInvalidFile(path, false);
}

bool CMirovoDlg::On_NetStreamStartSound(int index)
{
    if (index != m_pDlgShow->GetSelWndIndex() || m_bMute)
        return false;
    return m_pDlgShow->SetWndVolume(index, true, m_nVolume, false);
}

bool CMirovoDlg::On_DbClickPlayWnd(int index)
{
    if (m_pDlgShow == nullptr)
        return false;
    if (m_pDlgShow->GetPlayWndNum() == 1 && index == 0)
        On_FullScreen();
    return true;
}

bool CMirovoDlg::ErrorToStopPlay(QString path, int error, bool stop)
{
    switch (error) {
        case 0:
            return stop && On_Stop();
        case 5:
            m_pPlaylist->SetDecryptKey(path, QString());
            return On_Stop();
        case 1:
        case 2:
        case 4:
            return On_Stop();
        default:
            return false;
    }
}

bool CMirovoDlg::OpenNextRowAfterEnd(int index, const QString& origin, const QString& after)
{
    const int start = m_pPlaylist->FindRowByPath(origin);
    const int own = m_pPlaylist->FindRowByPath(after);
    const int rows = m_pPlaylist->count();
    // The search tries row after row; an unplayable one only gets its badge. A file's open ends
    // later, and its failure goes on from its row.
    for (int step = 1; start >= 0 && own >= 0 && step <= rows; ++step) {
        const int row = own + step;
        if (row >= rows && m_nPlayMode == 2)
            break;
        OpenInfo info;
        if (!m_pPlaylist->GetOpenInfoByRow(row % rows, &info) || info.nMediaType == 2)
            continue;
        // Looping, the row that ended is tried last and ends the search.
        if (row % rows == start)
            return StartOpenInWindow(index, &info, PendingWndOpen::kSilent);
        if (StartOpenInWindow(index, &info, PendingWndOpen::kTryNextRow, origin))
            return true;
    }
    // Looping the list, a window whose rows all fail to open stays at its end.
    if (m_nPlayMode == 2)
        StopWndPlay(index);
    return false;
}

bool CMirovoDlg::On_FilePlayEnd(int index)
{
    if (m_pDlgShow == nullptr || m_pPlaylist == nullptr)
        return false;
    const QString path = m_pDlgShow->GetWndFilePath(index);
    bool shownElsewhere = false;
    for (int i = 0; i < kMaxPlayWnds; ++i) {
        if (i != index && IsActiveState(m_pDlgShow->GetWndPlayState(i)) &&
            m_pDlgShow->GetWndFilePath(i) == path)
            shownElsewhere = true;
    }
    if (!shownElsewhere) {
        QMap<QString, PlayProgressInfo> progress;
        progress.insert(path, PlayProgressInfo());
        m_pPlaylist->UpdatePlayProgress(progress);
    }
    if (index == m_pDlgShow->GetSelWndIndex())
        m_bProgressSliderPressed = false;
    if (m_pDlgShow->IsSyncPlay())
        return true;
    if (m_nPlayMode == 3) {
        StopWndPlay(index);
        RestartWndPlay(index);
    } else if (m_nPlayMode == 2 || m_nPlayMode == 4) {
        if (m_pPlaylist->FindRowByPath(path) < 0)
            return false;
        OpenNextRowAfterEnd(index, path, path);
    } else {
        StopWndPlay(index);
    }
    On_UpdateCtrlsState();
    FollowPlayState();
    return true;
}
