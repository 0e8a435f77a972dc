// Play control: play or pause, stop, speed, frame steps, the play mode, volume, and what happens
// when a file ends.
#include <algorithm>

#include <QMap>
#include <QSignalBlocker>

#include "CCustomSlider.h"
#include "CDlgShow.h"
#include "CMirovoDlg.h"
#include "CPlayHelper.h"
#include "CPlaylist.h"
#include "ItemFileInfo.h"
#include "LanguageText.h"
#include "MainMenus.h"
#include "OpenInfo.h"
#include "PlayState.h"
#include "Refusal.h"

namespace {
// The volume goes up to 200 by the keys; the slider ends at 100.
constexpr int kMaxVolume = 200;
constexpr int kSliderMaxVolume = 100;
}  // namespace

// Toggles the selected window if it is active, otherwise opens a file from the play-list
// selection. An empty selection is no error and returns true.
bool CMirovoDlg::On_PlayOrPause()
{
    if (m_pDlgShow == nullptr)
        return false;
    if (playstate::IsActive(m_pDlgShow->GetPlayState())) {
        // A stream is left running, yet the call counts as handled and does not go on to the play
        // list.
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
    // Takes the first selected row whose file exists. If none does, the last row that could be
    // read is opened: with A and B both missing, that is B.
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
    // Read before SyncStop, so that the choice below rests on the mode that held when the stop was
    // asked for.
    const bool sync = m_pDlgShow->IsSyncPlay();
    m_pDlgShow->SyncStop();
    if (sync)
        On_SyncPlay();
    On_UpdateCtrlsState();
    FollowPlayState();
    return true;
}

// The stream test comes first, so a stream is refused whatever its state. On_Slow and both frame
// steps begin with the same test.
bool CMirovoDlg::On_Fast()
{
    if (refusal::ForStream(this, m_pDlgShow) || !playstate::IsActive(m_pDlgShow->GetPlayState()))
        return false;
    return m_pDlgShow->Fast();
}

bool CMirovoDlg::On_Slow()
{
    if (refusal::ForStream(this, m_pDlgShow) || !playstate::IsActive(m_pDlgShow->GetPlayState()))
        return false;
    return m_pDlgShow->Slow();
}

bool CMirovoDlg::On_FrameForward()
{
    if (refusal::ForStream(this, m_pDlgShow) || !playstate::IsActive(m_pDlgShow->GetPlayState()))
        return false;
    return m_pDlgShow->FrameForward();
}

bool CMirovoDlg::On_FrameBackward()
{
    if (refusal::ForStream(this, m_pDlgShow) || !playstate::IsActive(m_pDlgShow->GetPlayState()))
        return false;
    // Stepping back needs the finished file index; until then the user gets a message instead of a
    // step.
    if (!m_pDlgShow->IsFileRefCreated())
        return refusal::Tell(this, "IDS_MainWnd_FileRefNotDone",
                             "Generate file index,please wait...");
    return m_pDlgShow->FrameBackward();
}

// Turns the slider position into a time: the middle of a file of 7200 seconds gives 3,600,000 ms.
// The product is taken in 64 bits because 7,200,000 times a slider value of 1000 would already
// overflow 32 bits, and it is divided last to keep the milliseconds.
bool CMirovoDlg::On_SetPlayProgress(int sliderValue)
{
    const int state = m_pDlgShow->GetPlayState();
    if (state == 0 || state == 3 || sliderValue < 0)
        return false;
    const auto value = static_cast<uint32_t>(sliderValue);
    // The bar runs in time, in both locate modes: a share of the pictures lands elsewhere once the
    // frame rate changes within the file, and a whole second is up to a second of pictures off.
    // The layer finds the picture shown at the clicked time by the file's own stamps.
    const uint64_t ms = uint64_t{m_pDlgShow->GetFileTime()} * 1000 * value / kProgressSliderMax;
    return m_pDlgShow->SetPlayedTimeMs(static_cast<int>(ms));
}

// Serves the slider's range of 0 to 100; louder values up to 200 go through SetVolume.
bool CMirovoDlg::On_VolumeChanged(int value)
{
    if (m_pDlgShow == nullptr || value < 0 || value > 100)
        return false;
    m_pDlgShow->SetWndVolume(m_pDlgShow->GetSelWndIndex(), true, value, true);
    return FollowVolume(value);
}

bool CMirovoDlg::On_Mute()
{
    // Flipped first, since the call below works with the new state. m_nVolume is not touched, so
    // muting at 60 sends 0 and un-muting sends 60 again.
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
    // Only the selected window may be heard, and not while muted; a stream starting elsewhere
    // stays silent.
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
    // Error 0 stops only if the caller asks for it, 5 also clears the file's stored key, and 1, 2
    // and 4 just stop. Other codes leave playback alone and return false.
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

// Resets the file's progress in the play list, then acts by play mode: 3 plays the file again, 2
// and 4 move to another row, and any other mode stops the window.
bool CMirovoDlg::On_FilePlayEnd(int index)
{
    if (m_pDlgShow == nullptr || m_pPlaylist == nullptr)
        return false;
    const QString path = m_pDlgShow->GetWndFilePath(index);
    // The progress is kept if another window still plays the same file. When windows 0 and 2 show
    // it and 0 ends, the row goes on standing for window 2.
    bool shownElsewhere = false;
    for (int i = 0; i < kMaxPlayWnds; ++i) {
        if (i != index && playstate::IsActive(m_pDlgShow->GetWndPlayState(i)) &&
            m_pDlgShow->GetWndFilePath(i) == path)
            shownElsewhere = true;
    }
    if (!shownElsewhere) {
        QMap<QString, PlayProgressInfo> progress;
        progress.insert(path, PlayProgressInfo());
        m_pPlaylist->UpdatePlayProgress(progress);
    }
    // A drag on the progress bar belongs to the selected window, so it ends only with that
    // window's file.
    if (index == m_pDlgShow->GetSelWndIndex())
        m_bProgressSliderPressed = false;
    // In synchronous play a single window's end starts or stops nothing.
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

bool CMirovoDlg::SetPlayMode(int mode)
{
    if (mode < 1 || mode > 4)
        return false;
    m_nPlayMode = mode;
    if (m_pMainMenus != nullptr)
        m_pMainMenus->CheckPlayMode(mode);
    On_UpdateCtrlsState();
    return true;
}

bool CMirovoDlg::FollowVolume(int volume)
{
    // The mute button has its own picture above 100, so crossing 100 re-skins it like un-muting.
    const bool restyle = m_bMute || (volume > kSliderMaxVolume) != (m_nVolume > kSliderMaxVolume);
    // Both members are set only after restyle has been worked out from their old values. Going
    // from 100 to 110 re-skins the button, from 110 to 120 does not.
    m_bMute = false;
    m_nVolume = volume;
    m_pSliderSound->setToolTip(
        QString("%1: %2%").arg(LanguageText("IDS_Global_SoundVolume", "Volume")).arg(volume));
    if (restyle)
        On_UpdateCtrlsState();
    return true;
}

// Steps by 10 but does not jump over 100: 95 gives 100, not 105, while 100 gives 110 and 195 ends
// at 200.
int CMirovoDlg::VolumeStepUp(int volume)
{
    if (volume >= 91 && volume <= 99)
        return 100;
    return std::min(volume + 10, kMaxVolume);
}

// The counterpart going down: 105 stops at 100, and 5 ends at 0.
int CMirovoDlg::VolumeStepDown(int volume)
{
    if (volume >= 101 && volume <= 109)
        return 100;
    return std::max(volume - 10, 0);
}

// The window's volume is set first; if that is refused, neither the slider nor the stored volume
// changes.
bool CMirovoDlg::SetVolume(int volume)
{
    if (m_pDlgShow == nullptr || volume < 0 || volume > kMaxVolume ||
        !m_pDlgShow->SetWndVolume(m_pDlgShow->GetSelWndIndex(), true, volume, true))
        return false;
    {
        // The slider ends at 100; its own change must not pull an amplified volume back.
        const QSignalBlocker quiet(m_pSliderSound);
        // A volume of 150 puts the slider at 100, while FollowVolume below still records 150.
        m_pSliderSound->setValue(std::min(volume, kSliderMaxVolume));
    }
    return FollowVolume(volume);
}
