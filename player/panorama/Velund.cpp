/*
 * Wraps one CPlayWnd and a control bar in a dialog and steers them by keys. InitVelund builds and
 * wires the widgets and has to succeed before StartPlay, which copies the hot keys and capture
 * settings, opens the file and sets the view and overlays. Key presses go through keyPressEvent to
 * HandleHotKey, which looks the code up in that copied table and calls the play window. The skin
 * manager holds the dialog as an observer from InitVelund until the destructor.
 */
#include "Velund.h"

#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "CPlayWnd.h"
#include "EagleEyeCtrlBar.h"
#include "HotKeyCode.h"
#include "LanguageText.h"
#include "OpenInfo.h"
#include "PlayerHotKey.h"
#include "SkinManager.h"
#include "SkinStyleSheet.h"

namespace {
// The main window's skin group: the panorama window looks like the play area it comes from.
constexpr int kSkinGroup = 0;
constexpr int kOverlayBits[] = {1, 2, 4, 8, 16, 32};
constexpr int kDewarpedView = 1;
}  // namespace

Velund::Velund(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMaximizeButtonHint)
{
    // UpdateSkin's style rule selects the dialog by this name.
    setObjectName("Velund");
}

Velund::~Velund()
{
    // Signs off before the object goes, or the skin manager would keep a pointer to a deleted
    // observer.
    if (SkinManager* skin = SkinManager::PeekInstance())
        skin->DelObserver(this);
    // The play window is a child widget, deleted only later by the QWidget destructor, so it can
    // still be used here.
    if (m_pPlayWnd != nullptr)
        m_pPlayWnd->Close();
}

bool Velund::InitVelund()
{
    if (m_pPlayWnd != nullptr)
        return true;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_pPlayWnd = new CPlayWnd(0, this);
    if (!m_pPlayWnd->Init())
        return false;
    layout->addWidget(m_pPlayWnd, 1);
    m_pEagleEyeCtrlBar = new EagleEyeCtrlBar(this);
    if (!m_pEagleEyeCtrlBar->Init())
        return false;
    auto* bar = new QHBoxLayout;
    bar->addStretch();
    bar->addWidget(m_pEagleEyeCtrlBar);
    bar->addStretch();
    layout->addLayout(bar);
    connect(m_pEagleEyeCtrlBar, &EagleEyeCtrlBar::SigPTZBtn, m_pPlayWnd, &CPlayWnd::PTZControl);
    connect(m_pEagleEyeCtrlBar, &EagleEyeCtrlBar::SigPTZAutoSpeed, m_pPlayWnd,
            &CPlayWnd::SetAutoSpeed);
    resize(960, 640);
    RetranslateUi();
    if (SkinManager* skin = SkinManager::GetInstance())
        skin->AddObserver(this);
    return true;
}

bool Velund::StartPlay(const QString& path, const QString& capFolder, int capPicType,
                       const int* hotKeys, int count, bool encrypted, const QString& key,
                       int overlayBits)
{
    // A null table is accepted with a count of 0, which leaves the window without hot keys.
    if (m_pPlayWnd == nullptr || path.isEmpty() || (hotKeys == nullptr && count > 0) || count < 0)
        return false;
    m_hotKeys.assign(hotKeys, hotKeys + count);
    m_strCapFolder = capFolder;
    m_nCapPicType = capPicType;
    OpenInfo info;
    info.nMediaType = 1;
    info.strPath = path;
    info.bEncrypted = encrypted;
    info.bEncryptChecked = true;
    // A key is passed on only for an encrypted file, whatever the caller hands in.
    info.strKey = encrypted ? key : QString();
    // The view mode is applied when the file starts playing.
    m_pPlayWnd->SetFisheyePTZ(true);
    if (!m_pPlayWnd->Open(&info) || !m_pPlayWnd->Play(false)) {
        m_pPlayWnd->Close();
        return false;
    }
    m_pPlayWnd->ChangeViewMode(kDewarpedView);
    // Every listed bit is set on or off explicitly: overlayBits 5 turns on 1 and 4 and turns off
    // 2, 8, 16 and 32.
    for (const int bit : kOverlayBits)
        m_pPlayWnd->SetRenderPrivateData(bit, (overlayBits & bit) != 0);
    setWindowTitle(LanguageText("IDS_FEC_FisheyeExpansion", "Fisheye Expansion") + " - " +
                   QDir::toNativeSeparators(path));
    return true;
}

bool Velund::HandleHotKey(int code)
{
    // Code 0 is refused before the search, so a slot that holds 0 is never triggered.
    if (m_pPlayWnd == nullptr || code == 0)
        return false;
    // The position in the table is the HOTKEY_ constant itself. The search stops at the first
    // match, so of two slots with the same code the lower one wins; no match leaves -1 and ends in
    // the default case.
    int slot = -1;
    for (int i = 0; i < static_cast<int>(m_hotKeys.size()) && slot < 0; ++i)
        slot = m_hotKeys[static_cast<size_t>(i)] == code ? i : -1;
    switch (slot) {
        case HOTKEY_PLAY_OR_PAUSE:
            return m_pPlayWnd->GetPlayState() == CPlayWnd::STATE_PLAYING ? m_pPlayWnd->Pause()
                                                                         : m_pPlayWnd->Play(false);
        case HOTKEY_STOP:
            return m_pPlayWnd->Stop();
        case HOTKEY_FRAME_FORWARD:
            return m_pPlayWnd->FrameForward();
        case HOTKEY_FRAME_BACKWARD:
            return m_pPlayWnd->FrameBackward();
        case HOTKEY_FAST:
            return m_pPlayWnd->Fast();
        case HOTKEY_SLOW:
            return m_pPlayWnd->Slow();
        case HOTKEY_RESTORE_SPEED:
            return m_pPlayWnd->SetPlaySpeed(0);
        case HOTKEY_GOTO_BEGIN:
            return m_pPlayWnd->GoToStart();
        case HOTKEY_GOTO_END:
            return m_pPlayWnd->GoToEnd();
        case HOTKEY_CAP_PIC:
            return m_pPlayWnd->CapPic(m_nCapPicType, m_strCapFolder, nullptr) == 1;
        case HOTKEY_FULL_SCREEN:
            isFullScreen() ? showNormal() : showFullScreen();
            return true;
        case HOTKEY_EXIT:
            return close();
        default:
            return false;
    }
}

// Escape leaves full screen and never closes the window; the exit hot key does.
void Velund::keyPressEvent(QKeyEvent* event)
{
    // QDialog's own handler is not called, as it would reject the dialog on Escape.
    event->accept();
    if (event->key() == Qt::Key_Escape) {
        if (isFullScreen())
            showNormal();
        return;
    }
    HandleHotKey(HotKeyCode(event));
}

bool Velund::RetranslateUi()
{
    setWindowTitle(LanguageText("IDS_FEC_FisheyeExpansion", "Fisheye Expansion"));
    m_pEagleEyeCtrlBar->RetranslateUi();
    return true;
}

void Velund::UpdateSkin()
{
    // Runs first, since the black rule is appended to the sheet in place at that point.
    ApplySkinStyleSheet(this, kSkinGroup);
    // Around the picture and the PTZ bar the window is as dark as the picture's own border.
    setStyleSheet(styleSheet() + "\nQDialog#Velund { background-color: #000000; }");
}
