// What the main window's controls show of its state: the 500 ms refresh of the time display and
// the play list's progress, the enabled, pressed and styled state of the buttons, their tool tips,
// the status text, the A-B marks on the progress slider and the place of the play-list handle.
// It reads the window's state and sets widgets; it starts nothing.
#include <algorithm>
#include <utility>

#include <QFontMetrics>
#include <QLabel>
#include <QMap>
#include <QPushButton>

#include "CCustomSlider.h"
#include "CDlgShow.h"
#include "CLanguageParser.h"
#include "CMirovoDlg.h"
#include "CPlayHelper.h"
#include "CPlaylist.h"
#include "CustomPlayerSlider.h"
#include "ItemFileInfo.h"
#include "LanguageText.h"
#include "PlayProgressMath.h"
#include "PlayState.h"
#include "PlaylistCtrlBar.h"
#include "SkinManager.h"
#include "SyncPanels.h"

namespace {
// Measured in pixels of the label's font, not in characters: On_PlayerTimer cuts the middle out of
// a longer name and keeps the full one in the tool tip.
constexpr int kMaxNameWidth = 300;
// The play-list handle beside the list column.
constexpr int kPlaylistHandleWidth = 100;

// Indexes of the state sheets of the main window's skin group.
enum StateSheet {
    // These numbers go unchanged to GetResStyleSheet, so they must agree with the order of the
    // sheets in the skin; a number changed on one side alone gives a button the look of another
    // state.
    kSheetMaximize = 0,
    kSheetRestore = 1,
    kSheetMuted = 2,
    kSheetSound = 3,
    kSheetLoud = 4,
    kSheetPlay = 5,
    kSheetPause = 6,
    kSheetFullScreen = 7,
    kSheetExitFullScreen = 8,
    // First of three sheets in a row, 9 to 11: the top mode, held to 0 to 2, is added to it.
    kSheetTopModeFirst = 9,
    // First of four sheets, 12 to 15: play modes 2, 3 and 4 take 13, 14 and 15, and other modes
    // take 12.
    kSheetPlayModeFirst = 12,
};

// Without a skin manager, or when the skin has no text for the index, the button keeps the look it
// has.
void ApplyStateSheet(QPushButton* button, int index)
{
    if (SkinManager* skin = SkinManager::PeekInstance()) {
        const QString sheet = skin->GetResStyleSheet(0, index);
        // Qt styles a widget anew whenever its sheet is set, so a refresh that changes nothing is
        // stopped here by comparing the texts.
        if (!sheet.isEmpty() && button->styleSheet() != sheet)
            button->setStyleSheet(sheet);
    }
}

// Whole seconds as hours, minutes and seconds: 3725 gives 01:02:05. Two digits are a minimum
// width, so 360000 gives 100:00:00.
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
    // An unchanged text is the sign that there was no place for the number; the English text is
    // then filled instead.
    const QString filled = CLanguageParser::FillNumber(text, factor);
    return filled != text ? filled : CLanguageParser::FillNumber(english, factor);
}
}  // namespace

// Positions come from the play area as a whole, the file name from the selected window, and the
// list's progress from a walk over the windows. Returns false only while there is no play area.
bool CMirovoDlg::On_PlayerTimer()
{
    if (m_pDlgShow == nullptr)
        return false;
    const uint32_t frames = m_pDlgShow->GetFileTotalFrames();
    uint32_t total = 0, played = 0, frame = 0, value = 0;
    if (frames != 0) {
        total = m_pDlgShow->GetFileTime();
        played = m_pDlgShow->GetPlayedTime();
        // A played time beyond the file's length is shown as the start, not as the end.
        if (played > total)
            played = 0;
        frame = m_pDlgShow->GetCurrentFrameNum();
        // The largest unsigned value stands for no current frame; unless caught, it would be shown
        // as a frame number and scaled onto the slider.
        if (frame == static_cast<uint32_t>(-1)) {
            frame = 0;
            played = 0;
        }
        // Seconds place the slider when the length is known. A file that has frames but a total
        // time of 0 is placed by its frame number instead, which also keeps a zero total out of
        // ValueOfSeconds.
        value = total == 0 ? playprogress::ValueOfFrame(frame, frames, kProgressSliderMax)
                           : playprogress::ValueOfSeconds(played, total, kProgressSliderMax);
    }
    const int sel = m_pDlgShow->GetSelWndIndex();
    if (playstate::IsActive(m_pDlgShow->GetPlayState())) {
        m_pLabFrameIndex->setText(QString("%1/%2").arg(frame).arg(frames));
        m_pLabCurPlayTime->setText(Clock(played));
        m_pLabWholeTime->setText(Clock(total));
        const int type = m_pDlgShow->GetWndMediaType(sel);
        const QString path = m_pDlgShow->GetWndFilePath(sel);
        // Type 2, which On_UpdateCtrlsState counts as a stream, shows its whole path; a type other
        // than 1 or 2 leaves the name empty.
        const QString name =
            type == 1 ? CPlayHelper::GetFileNameFormPath(path) : (type == 2 ? path : QString());
        m_pLabFileName->setText(
            QFontMetrics(m_pLabFileName->font()).elidedText(name, Qt::ElideMiddle, kMaxNameWidth));
        m_pLabFileName->setToolTip(name);
        // While the user holds the slider, the refresh must not pull it back to the playing
        // position; the labels go on changing.
        if (!m_bProgressSliderPressed)
            m_pSliderPlayProgress->SetValue(static_cast<int>(value));
    } else {
        m_pLabFrameIndex->clear();
        m_pLabFileName->clear();
        m_pLabCurPlayTime->setText(Clock(0));
        m_pLabWholeTime->setText(Clock(0));
        m_pSliderPlayProgress->SetValue(0);
    }
    // Keyed by path because several windows may show the same file: the first active window in
    // index order supplies the times, and later ones are passed over.
    QMap<QString, PlayProgressInfo> progress;
    for (int i = 0; i < kMaxPlayWnds; ++i) {
        if (!playstate::IsActive(m_pDlgShow->GetWndPlayState(i)))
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
    // Runs after the active windows so that a window in state 3 resets a file's progress only if
    // no active window is still playing that same file. With one file active in window 0 and in
    // state 3 in window 2, the times of window 0 stand.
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

// Collects the facts about the windows first, then sets the buttons from them, and calls the
// helpers last. SetupUi creates the play area before the buttons, so both pointers are tested: a
// call in between finds the first without the second.
bool CMirovoDlg::On_UpdateCtrlsState()
{
    if (m_pDlgShow == nullptr || m_pBtnPlayOrPause == nullptr)
        return false;
    const int sel = m_pDlgShow->GetSelWndIndex();
    int active = 0, visible = 0;
    bool stream = false, selStream = false;
    for (int i = 0; i < kMaxPlayWnds; ++i) {
        if (!playstate::IsActive(m_pDlgShow->GetWndPlayState(i)))
            continue;
        ++active;
        // Windows beyond the current layout count as active but not as visible. With 4 windows
        // laid out and files in windows 0 and 5, active is 2 and visible is 1.
        if (i < m_pDlgShow->GetPlayWndNum())
            ++visible;
        const bool isStream = m_pDlgShow->GetWndMediaType(i) == 2;
        stream = stream || isStream;
        selStream = selStream || (i == sel && isStream);
    }
    const bool selActive = playstate::IsActive(m_pDlgShow->GetWndPlayState(sel));
    const bool sync = m_pDlgShow->IsSyncPlay();
    // Synchronous play needs at least two active windows, and a single stream among them rules it
    // out, whichever window is selected.
    m_pBtnSyncPlay->setEnabled(!stream && active >= 2);
    m_pBtnSyncPlay->setDown(sync);
    m_pBtnLastFrame->setEnabled(!sync && !selStream && selActive);
    m_pBtnNextFrame->setEnabled(!sync && !selStream && selActive);
    // During synchronous play the speed buttons stay usable whatever the selected window holds,
    // while single steps and reverse play are off.
    m_pBtnSlow->setEnabled(sync || (!selStream && selActive));
    m_pBtnFast->setEnabled(sync || (!selStream && selActive));
    m_pBtnReversePlay->setEnabled(!sync && !selStream && selActive);
    m_pBtnReversePlay->setDown(m_pDlgShow->IsBackPlay());
    // The window's own maximise (m_bMaximized) leaves the platform's maximised state off.
    ApplyStateSheet(m_pBtnMax, m_bMaximized ? kSheetRestore : kSheetMaximize);
    ApplyStateSheet(m_pBtnMute,
                    m_bMute ? kSheetMuted : (m_nVolume > 100 ? kSheetLoud : kSheetSound));
    ApplyStateSheet(m_pBtnTopMode, kSheetTopModeFirst + std::clamp(m_nTopMode, 0, 2));
    // Mode 3 gives 12 + 2 = 14; a mode outside 2 to 4 falls back to the first sheet.
    ApplyStateSheet(
        m_pBtnPlayMode,
        kSheetPlayModeFirst + (m_nPlayMode >= 2 && m_nPlayMode <= 4 ? m_nPlayMode - 1 : 0));
    ApplyStateSheet(m_pBtnFullScreen, m_bFullScreen ? kSheetExitFullScreen : kSheetFullScreen);
    m_pBtnVelund->setEnabled(!selStream && selActive);
    m_pBtnPartZoom->setEnabled(selActive);
    m_pBtnCapPic->setEnabled(selActive);
    // Continuous capture is refused for one case more than single capture: a selected stream that
    // is decoded in hardware.
    m_pBtnConCapPic->setEnabled(selActive && !(selStream && m_pDlgShow->IsWndHardDecode(sel)));
    // Must follow the lines above, which enable buttons by play state alone: the fisheye view then
    // switches some of them off again. Called earlier, its changes would be overwritten.
    UpdateSRUI();
    m_pBtnConCapPic->setDown(m_pDlgShow->IsConCapturing());
    // Stays enabled in full screen even when no visible window is active, so that the user can
    // still leave it.
    m_pBtnFullScreen->setEnabled(m_bFullScreen || visible >= 1);
    m_pBtnFullScreen->setDown(m_bFullScreen);

    switch (m_pDlgShow->GetPlayState()) {
        case 1:
            m_pSliderPlayProgress->SetActive(true);
            ApplyStateSheet(m_pBtnPlayOrPause, kSheetPause);
            // A playing stream cannot be paused from here, whereas in state 2 the button is
            // enabled for streams too.
            m_pBtnPlayOrPause->setEnabled(!selStream);
            m_pBtnStop->setEnabled(true);
            break;
        case 2:
            m_pSliderPlayProgress->SetActive(true);
            ApplyStateSheet(m_pBtnPlayOrPause, kSheetPlay);
            m_pBtnPlayOrPause->setEnabled(true);
            m_pBtnStop->setEnabled(true);
            break;
        // Leaves the slider, the play button and the stop button as the previous state set them.
        case 4:
            break;
        // With nothing playing or paused, the position display goes back to zero at once, without
        // waiting for the next On_PlayerTimer.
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

// Uses m_pDlgShow without testing it, as UpdateCtrlTexts does, so a caller must know that the play
// area exists.
bool CMirovoDlg::UpdatePlayStatusText()
{
    QString status;
    switch (m_pDlgShow->GetPlayState()) {
        case 1: {
            const int step = m_pDlgShow->GetPlaySpeed();
            if (step == 0) {
                status = LanguageText("IDS_Global_Play", "Playing");
            } else {
                // The speed step is a power of two and its sign gives the direction: 3 shows 8 as
                // a multiplier, -2 shows 4 as a divisor. The cap of 16 keeps the shift within an
                // int, at 65536.
                const int factor = 1 << std::min(std::abs(step), 16);
                status = step > 0 ? SpeedText("IDS_MainWnd_SpeedUp", "Speed * %d", factor)
                                  : SpeedText("IDS_MainWnd_SpeedDown", "Speed / %d", factor);
            }
            break;
        }
        case 2:
            // A step back may decode a whole group first: the user sees that it is under way.
            status = m_pDlgShow->IsWndStepping(m_pDlgShow->GetSelWndIndex())
                         ? LanguageText("IDS_MainWnd_Stepping", "Stepping...")
                         : LanguageText("IDS_Global_Pause", "Pause");
            break;
        default:
            status = LanguageText("IDS_MainWnd_Ready", "Ready");
            break;
    }
    m_pLabPlayStatus->setText(status);
    return true;
}

// Sets the texts again on each call, so it serves a change of language as well as a change of
// state. The buttons in the table must exist, as their pointers are not tested.
bool CMirovoDlg::UpdateCtrlTexts()
{
    struct Tip {
        QPushButton* button;
        const char* key;
        const char* english;
    };
    const bool playing = m_pDlgShow->GetPlayState() == 1;
    const bool partZoom = m_pDlgShow->IsPartZoom();
    const bool conCap = m_pDlgShow->IsConCapturing();
    const bool back = m_pDlgShow->IsBackPlay();
    const bool sync = m_pDlgShow->IsSyncPlay();
    // A button with two meanings picks its key and its English text by the same flag; the two
    // choices must be changed together.
    const Tip tips[] = {
        {m_pBtnMainMenu, "IDS_MainWnd_MainMenu", "Main Menu"},
        {m_pBtnMin, "IDS_MainWnd_Minimize", "Minimize"},
        {m_pBtnMax, m_bMaximized ? "IDS_MainWnd_RestoreWindow" : "IDS_MainWnd_Maximize",
         m_bMaximized ? "Restore window" : "Maximize"},
        {m_pBtnExit, "IDS_Global_Exit", "Exit"},
        {m_pBtnListAdd, "IDS_MainWnd_AddFileToPlaylist", "Add Files"},
        {m_pBtnListDelete, "IDS_MainWnd_DelFileInPlaylist", "Delete Files"},
        {m_pBtnPlayMode, "IDS_MainWnd_PlayMode", "Play Mode"},
        {m_pBtnEagleEyeCtrl, "IDS_SRCtrl_VellicorMode", "Vellicor Mode"},
        {m_pBtnVelund, "IDS_FEC_FisheyeExpansion", "Fisheye Expansion"},
        {m_pBtnPartZoom, partZoom ? "IDS_Global_CancelPart" : "IDS_Global_Part",
         partZoom ? "Cancel Partial Zoom" : "Partial Zoom"},
        {m_pBtnCapPic, "IDS_Global_Capture", "Capture"},
        {m_pBtnConCapPic, conCap ? "IDS_Global_ConCapPicCancel" : "IDS_Global_ContinuousCapture",
         conCap ? "Cancel Continuous Capture" : "Continuous Capture"},
        {m_pBtnOpenFiles, "IDS_Global_Open", "Open"},
        {m_pBtnTools, "IDS_Global_ToolBox", "Toolbox"},
        {m_pBtnReversePlay, back ? "IDS_MainWnd_CancelBackPlay" : "IDS_MainWnd_StartBackPlay",
         back ? "Cancel Reverse Play" : "Start Reverse Play"},
        {m_pBtnSlow, "IDS_Global_SpeedDown", "Slow Forward"},
        {m_pBtnLastFrame, "IDS_Global_LastFrame", "Backward One Frame"},
        {m_pBtnPlayOrPause, playing ? "IDS_Global_Pause" : "IDS_Global_Play",
         playing ? "Pause" : "Play"},
        {m_pBtnStop, "IDS_Global_Stop", "Stop"},
        {m_pBtnNextFrame, "IDS_Global_NextFrame", "Forward One Frame"},
        {m_pBtnFast, "IDS_Global_SpeedUp", "Fast Forward"},
        {m_pBtnSyncPlay, sync ? "IDS_MainWnd_SyncPlayCancel" : "IDS_MainWnd_SyncPlay",
         sync ? "Cancel Synchronous Play" : "Synchronous Play"},
        {m_pBtnMute, m_bMute ? "IDS_MainWnd_MuteOff" : "IDS_MainWnd_MuteOn",
         m_bMute ? "Cancel Mute" : "Mute"},
        {m_pBtnLayout, "IDS_PlayWnd_PlayWndLayout", "Layout"},
        {m_pBtnFullScreen,
         m_bFullScreen ? "IDS_MainWnd_FullScreenCancel" : "IDS_MainWnd_FullScreen",
         m_bFullScreen ? "Cancel Full Screen" : "Full Screen"},
    };
    for (const Tip& tip : tips)
        tip.button->setToolTip(LanguageText(tip.key, tip.english));
    // Modes outside the known ones leave the button's text as it was.
    using Text = std::pair<const char*, const char*>;
    static const Text kTopModeTips[] = {{"IDS_MainWnd_NeverTop", "Never"},
                                        {"IDS_MainWnd_PlayTop", "Only When Playing"},
                                        {"IDS_MainWnd_AlwaysTop", "Always"}};
    if (m_nTopMode >= 0 && m_nTopMode < 3)
        m_pBtnTopMode->setToolTip(
            LanguageText(kTopModeTips[m_nTopMode].first, kTopModeTips[m_nTopMode].second));
    static const Text kLanguageNames[] = {{"IDS_MainWnd_LangChinese_SI", "Chinese"},
                                          {"IDS_MainWnd_LangEnglish", "English"}};
    const int language = m_config.setting.Language;
    if (language == 0 || language == 1) {
        const QString name =
            LanguageText(kLanguageNames[language].first, kLanguageNames[language].second);
        m_pBtnLanguage->setText(name);
        m_pBtnLanguage->setToolTip(name);
    }
    m_pSliderSound->setToolTip(
        QString("%1: %2%").arg(LanguageText("IDS_Global_SoundVolume", "Volume")).arg(m_nVolume));
    return UpdatePlayStatusText();
}

// Acts only during synchronous play; otherwise false means there was nothing to do, and
// On_PlayerTimer ignores it.
bool CMirovoDlg::UpdateSyncPanelsTime()
{
    if (m_pDlgShow == nullptr || !m_pDlgShow->IsSyncPlay())
        return false;
    double fraction = 0;
    KNTR4_SYSTEM_TIME now{};
    // The call delivers a fraction as well as a time; the panels are given the time alone.
    m_pDlgShow->GetSyncPlayPrecent(&fraction, &now);
    m_pSyncPanels->SetCurPlayTime(&now);
    m_pDlgShow->On_Update();
    return true;
}

// During synchronous play, or while the frame count is 0, the marks on the slider are left
// untouched.
bool CMirovoDlg::UpdateRepeatMarks()
{
    if (m_pDlgShow == nullptr || m_pSliderPlayProgress == nullptr || m_pDlgShow->IsSyncPlay())
        return false;
    const uint32_t frames = m_pDlgShow->GetFileTotalFrames();
    if (frames == 0)
        return false;
    // The marks are scaled to the slider's present range, read on each call, so they follow a
    // change of its limits.
    const uint32_t span = ProgressSliderSpan();
    bool setA = false, setB = false;
    int a = 0, b = 0;
    m_pDlgShow->GetRepeatPointA(&setA, &a);
    m_pDlgShow->GetRepeatPointB(&setB, &b);
    if (!setA && !setB) {
        m_pSliderPlayProgress->ClearRepeatPoints();
        return true;
    }
    if (setA)
        m_pSliderPlayProgress->SetRepeatPointA(
            playprogress::MarkOfFrame(static_cast<uint32_t>(a), frames, span));
    if (setB)
        m_pSliderPlayProgress->SetRepeatPointB(
            playprogress::MarkOfFrame(static_cast<uint32_t>(b), frames, span));
    return true;
}

uint32_t CMirovoDlg::ProgressSliderSpan() const
{
    return static_cast<uint32_t>(m_pSliderPlayProgress->GetMaximum() -
                                 m_pSliderPlayProgress->GetMinimum());
}

// Has to run again after the main window moves or changes size, because the handle is placed in
// screen coordinates.
void CMirovoDlg::ChangePlaylistCtrlPos()
{
    if (m_pPlaylistCtrlBar == nullptr || m_pPlaylistCtrlContainer == nullptr)
        return;
    // The handle stands at the right edge of the column, or at the window's left edge when the
    // list is hidden. With the width of 250 from SetupUi, that is 250 pixels in from the left.
    const QPoint anchor(m_bPlaylistShown ? m_pPlaylistCtrlContainer->width() : 0, 0);
    m_pPlaylistCtrlBar->setFixedSize(kPlaylistHandleWidth, height());
    m_pPlaylistCtrlBar->move(mapToGlobal(anchor));
    m_pPlaylistCtrlBar->SetPlaylistShown(m_bPlaylistShown);
    // A window of its own: it goes with the main window, and stays away in full screen.
    m_pPlaylistCtrlBar->setVisible(isVisible() && !isMinimized() && !m_bFullScreen);
}
