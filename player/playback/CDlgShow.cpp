/*
 * Runs a grid of play windows that are all created at the start; a change of layout only places,
 * shows or hides them. Selection and layout changes end in Sig_Update, whose slot repaints the
 * frames and refreshes the windows. What happens in a window arrives here by signal and is either
 * handled, as a double click is, or passed on as the area's own signal. Teardown has a fixed
 * order: the capture worker, the playing ports, the opens under way, then the windows.
 */
#include "CDlgShow.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

#include "CPlayWnd.h"
#include "SkinManager.h"
#include "StartPageWnd.h"
#include "StopPortsTogether.h"

namespace {

constexpr int kGridSpacing = 2;
constexpr int kGridMargin = 2;
constexpr int kSkinGroupFrame = 39;

// Also serves as the test for a valid window count: 0 columns means that n is none of 1, 4, 9 and
// 16.
int ColumnsFor(int n)
{
    switch (n) {
        case 1:
            return 1;
        case 4:
            return 2;
        case 9:
            return 3;
        case 16:
            return 4;
        default:
            return 0;
    }
}

KNTR4_SYSTEM_TIME DefaultTime()
{
    KNTR4_SYSTEM_TIME t{};
    t.dwYear = 1998;
    t.dwMon = 1;
    t.dwDay = 1;
    return t;
}

}  // namespace

CDlgShow::CDlgShow(QWidget* parent) : QWidget(parent)
{
    m_stSyncRange1 = {DefaultTime(), DefaultTime()};
    m_stSyncRange2 = {DefaultTime(), DefaultTime()};
    Init();
    setAcceptDrops(false);
    // Without tracking, Qt sends move events only while a button is pressed.
    setMouseTracking(true);
}

CDlgShow::~CDlgShow()
{
    // Joined first, since the worker's failure signal is connected to this object; a picture being
    // written is finished before wait returns.
    m_conCapThread.Stop();
    if (m_conCapThread.isRunning())
        m_conCapThread.wait();
    // The ports are collected first so that one call can stop them all; a negative port means that
    // the window has none to stop.
    std::vector<int32_t> playing;
    for (CPlayWnd* w : m_pPlayWnd) {
        const int32_t port = w != nullptr ? w->PortToStopOnClose() : -1;
        if (port >= 0)
            playing.push_back(port);
    }
    StopPortsTogether(playing);
    // An open under way holds its window: every open is given up and its worker joined (a given-up
    // open only gives its port back) before any window goes.
    for (CPlayWnd* w : m_pPlayWnd) {
        if (w != nullptr)
            w->Close();
    }
    m_opener.Stop();
    // Deleted by hand, because QWidget would delete its children only after this class's members,
    // and the windows were given a pointer to the capture thread, which is one of them.
    for (CPlayWnd*& w : m_pPlayWnd) {
        delete w;
        w = nullptr;
    }
    if (SkinManager* skin = SkinManager::PeekInstance())
        skin->DelObserver(this);
}

// Runs once, from the constructor: layout, windows and start page are created only where missing,
// but a second run would connect every signal twice.
bool CDlgShow::Init()
{
    if (m_pGridLayout == nullptr) {
        m_pGridLayout = new QGridLayout(this);
        m_pGridLayout->setSpacing(kGridSpacing);
        m_pGridLayout->setContentsMargins(kGridMargin, kGridMargin, kGridMargin, kGridMargin);
    }
    for (int i = 0; i < kMaxPlayWnd; ++i) {
        if (m_pPlayWnd[i] != nullptr)
            continue;
        m_pPlayWnd[i] = new CPlayWnd(i, this);
        m_pPlayWnd[i]->SetConCapThread(&m_conCapThread);
        m_pPlayWnd[i]->hide();
    }
    if (m_pStartPageWnd == nullptr) {
        m_pStartPageWnd = new StartPageWnd(this);
        m_pStartPageWnd->Init();
        m_pStartPageWnd->hide();
    }
    // Needs all windows in place, as an empty slot makes it give up. The Sig_Update it emits
    // reaches no slot of this class yet, because the connections follow.
    LayoutPlayWnds();
    ConnectPlayWndSignals();
    SkinManager* skin = SkinManager::GetInstance();
    if (skin == nullptr)
        return false;
    skin->AddObserver(this);
    return true;
}

void CDlgShow::ConnectPlayWndSignals()
{
    for (CPlayWnd* w : m_pPlayWnd) {
        connect(w, &CPlayWnd::Sig_DbClickPlayWnd, this, &CDlgShow::On_DbClickPlayWnd);
        connect(w, &CPlayWnd::Sig_LButtonClickPlayWnd, this, &CDlgShow::On_ChangeSelWnd);
        connect(w, &CPlayWnd::Sig_FileEnd, this, &CDlgShow::On_FileEnd);
        connect(w, &CPlayWnd::Sig_OpenDone, this, &CDlgShow::Sig_WndOpenDone);
        connect(w, &CPlayWnd::Sig_FileRefCreated, this, &CDlgShow::Sig_FileRefCreated);
        connect(w, &CPlayWnd::Sig_MouseMoveEvent, this, &CDlgShow::On_MouseMoveEvent);
        connect(w, &CPlayWnd::Sig_MousePressEvent, this, &CDlgShow::On_MousePressEvent);
        connect(w, &CPlayWnd::Sig_UpdateCtrlStatus, this, &CDlgShow::Sig_UpdateCtrlStatus);
        connect(w, &CPlayWnd::Sig_UpdateThumbnail, this, &CDlgShow::Sig_UpdateThumbnail);
        // The queued signals are delivered from the event loop, after the window's code that
        // emitted them has returned; the direct ones above run inside it.
        connect(w, &CPlayWnd::Sig_NetStreamStartSound, this, &CDlgShow::Sig_NetStreamStartSound,
                Qt::QueuedConnection);
        connect(w, &CPlayWnd::Sig_MarkInvalidFile, this, &CDlgShow::Sig_MarkInvalidFile,
                Qt::QueuedConnection);
        connect(w, &CPlayWnd::Sig_ErrorToStopPlay, this, &CDlgShow::Sig_ErrorToStopPlay,
                Qt::QueuedConnection);
    }
    connect(m_pStartPageWnd, &StartPageWnd::Sig_OpenFiles, this, &CDlgShow::Sig_OpenFiles);
    connect(m_pStartPageWnd, &StartPageWnd::Sig_OpenFolder, this, &CDlgShow::Sig_OpenFolder);
    connect(m_pStartPageWnd, &StartPageWnd::Sig_OpenURL, this, &CDlgShow::Sig_OpenURL);
    connect(m_pStartPageWnd, &StartPageWnd::Sig_MousePressEvent, this,
            &CDlgShow::On_MousePressEvent);
    // Emitted on the worker thread; the default connection type notices this and queues the call
    // to the GUI thread.
    connect(&m_conCapThread, &CConCapThread::Sig_ConCapPicFail, this, &CDlgShow::On_ConCapPicFail);
    connect(this, &CDlgShow::Sig_Update, this, &CDlgShow::On_Update);
}

bool CDlgShow::SetMainWnd(QWidget* w)
{
    // The class is checked by name through the meta-object, which needs no header of the main
    // window. A widget of another class also clears the one kept before.
    m_pMainWnd = w != nullptr && w->inherits("CMirovoDlg") ? w : nullptr;
    return m_pMainWnd != nullptr;
}

QWidget* CDlgShow::GetMainWnd() const
{
    return m_pMainWnd;
}

// Asked through the meta-object, so the play area builds and links without the main window.
QString CDlgShow::GetVolumeUpHotKeyText() const
{
    QString text;
    if (m_pMainWnd != nullptr)
        QMetaObject::invokeMethod(m_pMainWnd, "GetVolumeUpHotKeyText", Qt::DirectConnection,
                                  Q_RETURN_ARG(QString, text));
    return text;
}

void CDlgShow::RetranslateUi()
{
    if (m_pStartPageWnd != nullptr)
        m_pStartPageWnd->RetranslateUi();
}

CPlayWnd* CDlgShow::GetPlayWnd(int i) const
{
    return i >= 0 && i < kMaxPlayWnd ? m_pPlayWnd[i] : nullptr;
}

CPlayWnd* CDlgShow::SelWnd() const
{
    return GetPlayWnd(m_nSelWndIndex);
}

// The window must not be null; callers test that first.
bool CDlgShow::IsPlayingOrPaused(const CPlayWnd* w)
{
    const int state = w->GetPlayState();
    return state == CPlayWnd::STATE_PLAYING || state == CPlayWnd::STATE_PAUSED;
}

// Answers true in every case, so a command can end with it as its own result.
bool CDlgShow::EmitUpdateCtrlStatus()
{
    emit Sig_UpdateCtrlStatus();
    return true;
}

// --- layout and selection ---

bool CDlgShow::LayoutPlayWnds()
{
    const int columns = ColumnsFor(m_nPlayWndNum);
    if (m_pGridLayout == nullptr || columns == 0)
        return false;
    for (CPlayWnd* w : m_pPlayWnd) {
        if (w == nullptr)
            return false;
        m_pGridLayout->removeWidget(w);
        w->hide();
    }
    // Only a grid of several windows needs the margin, as paintEvent draws the frames there; a
    // single window has no frame and fills the area.
    const int margin = m_nPlayWndNum == 1 ? 0 : kGridMargin;
    m_pGridLayout->setContentsMargins(margin, margin, margin, margin);
    // Filled row by row: with 9 windows and 3 columns, window 5 lands in row 1, column 2.
    for (int i = 0; i < m_nPlayWndNum; ++i)
        m_pGridLayout->addWidget(m_pPlayWnd[i], i / columns, i % columns);
    // The grid layout gives hidden widgets no room, so the selected window spreads over the whole
    // area.
    if (m_bSelWndMaximized) {
        m_pPlayWnd[m_nSelWndIndex]->show();
    } else {
        for (int i = 0; i < m_nPlayWndNum; ++i)
            m_pPlayWnd[i]->show();
    }
    emit Sig_Update();
    return true;
}

bool CDlgShow::SetPlayWndNum(int n)
{
    if (ColumnsFor(n) == 0 || n == m_nPlayWndNum)
        return false;
    // A selection outside the new grid falls back to window 0: with window 5 selected and n = 4, 6
    // > 4. This must come before the layout, which shows the selected window alone when it is
    // maximized.
    if (m_nSelWndIndex + 1 > n) {
        m_nSelWndIndex = 0;
        emit Sig_ChangeSelWnd(0);
    }
    m_nPlayWndNum = n;
    LayoutPlayWnds();
    // The start page only stands over a single idle window; it must not hide the grid.
    UpdateStartPageWnd();
    return EmitUpdateCtrlStatus();
}

int CDlgShow::GetPlayWndNum() const
{
    return m_nPlayWndNum;
}

bool CDlgShow::SwitchSelWndMaximized()
{
    m_bSelWndMaximized = !m_bSelWndMaximized;
    return LayoutPlayWnds();
}

bool CDlgShow::IsSelWndMaximized() const
{
    return m_bSelWndMaximized;
}

int CDlgShow::GetSelWndIndex() const
{
    return m_nSelWndIndex;
}

// False means that nothing changed: the index lies outside the current layout or is selected
// already.
bool CDlgShow::On_ChangeSelWnd(int nIndex)
{
    if (nIndex < 0 || nIndex >= m_nPlayWndNum || nIndex == m_nSelWndIndex)
        return false;
    m_nSelWndIndex = nIndex;
    emit Sig_ChangeSelWnd(nIndex);
    emit Sig_Update();
    return true;
}

// An index that is already selected returns without a signal. A negative one, meaning that no
// window was found, keeps the selection and announces it again.
void CDlgShow::SelectAndNotify(int i)
{
    if (i >= 0 && i == m_nSelWndIndex)
        return;
    if (i >= 0)
        m_nSelWndIndex = i;
    emit Sig_ChangeSelWnd(m_nSelWndIndex);
    emit Sig_Update();
}

void CDlgShow::ChangeSelWndByGlobalPos(QPoint globalPos)
{
    int found = -1;
    for (int i = 0; i < m_nPlayWndNum && found < 0; ++i) {
        const CPlayWnd* w = m_pPlayWnd[i];
        // Hidden windows are skipped, since they keep an old geometry that may lie under a
        // maximized one.
        if (w != nullptr && w->isVisible() &&
            QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).contains(globalPos))
            found = i;
    }
    SelectAndNotify(found);
}

void CDlgShow::ChangeSelWndByPlayWnd(CPlayWnd* w)
{
    int found = -1;
    for (int i = 0; i < m_nPlayWndNum && found < 0; ++i)
        if (m_pPlayWnd[i] == w)
            found = i;
    SelectAndNotify(found);
}

bool CDlgShow::UpdateStartPageWnd()
{
    if (m_pStartPageWnd == nullptr || m_pPlayWnd[0] == nullptr)
        return false;
    // Asking window 0 is enough, because the page can only appear in the single layout, where it
    // is the one window shown.
    const int state = m_pPlayWnd[0]->GetPlayState();
    const bool idle = state != CPlayWnd::STATE_PLAYING && state != CPlayWnd::STATE_PAUSED &&
                      state != CPlayWnd::STATE_OPENED;
    if (m_nPlayWndNum == 1 && idle) {
        // The page is not part of the grid layout, so it is sized by hand and raised above the
        // play window; resizeEvent repeats this.
        m_pStartPageWnd->move(0, 0);
        m_pStartPageWnd->resize(size());
        m_pStartPageWnd->show();
        m_pStartPageWnd->raise();
    } else {
        m_pStartPageWnd->hide();
    }
    return true;
}

bool CDlgShow::On_Update()
{
    update();
    for (CPlayWnd* w : m_pPlayWnd)
        if (w != nullptr)
            w->RefreshPlayEx(0);
    return true;
}

bool CDlgShow::On_DbClickPlayWnd(int nIndex)
{
    // A single window has no grid to return to, so the double click is handed on instead.
    if (m_nPlayWndNum == 1 && nIndex == 0) {
        emit Sig_DbClickPlayWnd(0);
        return true;
    }
    // Selected first, because the layout shows the selected window when maximizing. A second
    // double click brings the grid back.
    On_ChangeSelWnd(nIndex);
    SwitchSelWndMaximized();
    emit Sig_Update();
    return true;
}

bool CDlgShow::On_FileEnd(int nIndex)
{
    // During synchronized playback one window's end only takes it out of the active set; no end of
    // file is announced, as others may still play.
    if (m_bSyncPlay) {
        if (nIndex >= 0 && nIndex < kMaxPlayWnd)
            m_bSyncWndActive[nIndex] = false;
    } else {
        emit Sig_FileEnd(nIndex);
    }
    return true;
}

void CDlgShow::PicturesReleased()
{
    m_freedHeapReturn.Request();
}

bool CDlgShow::On_MousePressEvent(QMouseEvent* event)
{
    emit Sig_MousePressEvent(event);
    return true;
}

bool CDlgShow::On_MouseMoveEvent(QMouseEvent* event)
{
    emit Sig_MouseMoveEvent(event);
    return true;
}

// --- events and painting ---

void CDlgShow::mousePressEvent(QMouseEvent* event)
{
    On_MousePressEvent(event);
}

void CDlgShow::mouseMoveEvent(QMouseEvent* event)
{
    On_MouseMoveEvent(event);
}

void CDlgShow::keyPressEvent(QKeyEvent* event)
{
    emit Sig_KeyPressEvent(event);
}

void CDlgShow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange)
        emit Sig_TopLevelChanged();
}

void CDlgShow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    UpdateStartPageWnd();
}

void CDlgShow::paintEvent(QPaintEvent* /*event*/)
{
    // A QWidget subclass with its own paintEvent gets its style sheet background only when it
    // draws this primitive itself.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    if (m_nPlayWndNum == 1)
        return;
    // Draws just outside the window, in the 2 pixels left by margin and spacing. For a window at x
    // = 2 the rectangle starts at 1, and the 2 pixel pen covers columns 0 and 1.
    auto frame = [&painter](const QWidget* w, const QColor& colour) {
        QPen pen(colour, 2);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const QRect g = w->geometry();
        painter.drawRect(
            QRect(QPoint(g.left() - 1, g.top() - 1), QPoint(g.right() + 1, g.bottom() + 1)));
    };
    for (int i = 0; i < m_nPlayWndNum; ++i)
        if (m_pPlayWnd[i] != nullptr)
            frame(m_pPlayWnd[i], m_clrFrame);
    // Drawn last, because neighbours share the gap and their frames would paint over this one.
    if (CPlayWnd* sel = SelWnd())
        frame(sel, m_clrSelFrame);
}

// Only stores the colours; they show at the next paint.
void CDlgShow::UpdateSkin()
{
    SkinManager* skin = SkinManager::PeekInstance();
    if (skin == nullptr)
        return;
    m_clrFrame = skin->GetResColor(kSkinGroupFrame, 0);
    m_clrSelFrame = skin->GetResColor(kSkinGroupFrame, 1);
}
