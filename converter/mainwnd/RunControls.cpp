/*
 * Drives the start, pause and stop buttons for the file queue and the stream conversion, plus the
 * countdown that ends a stream after a chosen time. Button clicks go to the toggle methods, which
 * call the tables and keep a state for each side in step with the icon and text shown. The two
 * sides run independently; the shown tab only decides which controls are visible and whether the
 * file buttons react. Every regular end of a stream, by click, countdown or by itself, passes
 * through StopStream, so the countdown is cleared each time.
 */
#include "RunControls.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimerEvent>
#include <QVBoxLayout>

#include "FileCvtTableWidget.h"
#include "FileTaskQueue.h"
#include "LanguageTables.h"
#include "QuintarStyle.h"
#include "StreamCvtTableWidget.h"
#include "WidgetMakers.h"

namespace {

constexpr int kCountdownTickMs = 1000;

// Sets icon and text together so that a button can't show one state's icon with another's caption.
// It serves the stop button too.
void SetStartLook(QPushButton* button, const char* icon, const char* key)
{
    button->setIcon(QIcon(quintar_style::Image(icon)));
    button->setText(GetLanguageText(QString::fromLatin1(key)));
}

}  // namespace

// The widgets become children of `body` and the row joins `column`. The two tables are only
// borrowed: they are used unchecked in nearly every method and must outlive this object.
RunControls::RunControls(QWidget* body, QVBoxLayout* column, FileCvtTableWidget* files,
                         StreamCvtTableWidget* streams, QObject* parent)
    : QObject(parent), m_pFileTable(files), m_pStreamTable(streams)
{
    auto* row = new QHBoxLayout();
    row->setContentsMargins(12, 5, 9, 5);
    row->setSpacing(9);
    m_pCheckConvertTime = new QCheckBox(body);
    m_pCheckConvertTime->setObjectName(QStringLiteral("CheckConvertTime"));
    // Stays disabled until ToggleStream starts a conversion, as there is nothing to stop before
    // that.
    m_pCheckConvertTime->setEnabled(false);
    m_pCheckConvertTime->setFixedSize(14, 14);
    m_pLabelConvertTime = widget_makers::Label(body, "LabelConvertTime");
    m_pSpinConvertTime = new QTimeEdit(body);
    m_pSpinConvertTime->setObjectName(QStringLiteral("SpinConvertTime"));
    m_pSpinConvertTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    m_pSpinConvertTime->setFixedSize(70, 23);
    m_pBtnStartStream = new QPushButton(body);
    // Shares its object name with the file start button so that the same #BtnStart style rule fits
    // both. A lookup by that name is therefore ambiguous.
    m_pBtnStartStream->setObjectName(QStringLiteral("BtnStart"));
    m_pBtnStart = new QPushButton(body);
    m_pBtnStart->setObjectName(QStringLiteral("BtnStart"));
    m_pBtnStop = new QPushButton(body);
    m_pBtnStop->setObjectName(QStringLiteral("BtnStop"));
    for (QPushButton* button : {m_pBtnStartStream, m_pBtnStart, m_pBtnStop}) {
        button->setFixedSize(79, 24);
    }
    row->addWidget(m_pCheckConvertTime);
    row->addWidget(m_pLabelConvertTime);
    row->addWidget(m_pSpinConvertTime);
    row->addStretch();
    row->addWidget(m_pBtnStartStream);
    row->addWidget(m_pBtnStart);
    row->addWidget(m_pBtnStop);
    column->addLayout(row);
    SetStartLook(m_pBtnStart, "realstream/convert_play_light.png", "FMT_Start");
    SetStartLook(m_pBtnStop, "realstream/convert_stop_light.png", "FMT_Stop");
    SetStartLook(m_pBtnStartStream, "realstream/convert_play_light.png", "FMT_Start");

    connect(m_pBtnStart, &QPushButton::clicked, this, &RunControls::ToggleFileQueue);
    connect(m_pBtnStop, &QPushButton::clicked, this, &RunControls::StopFileQueue);
    connect(m_pBtnStartStream, &QPushButton::clicked, this, &RunControls::ToggleStream);
    // Uses clicked, not toggled: clicked comes from the user only, so the setChecked(false) in
    // StopCountdown doesn't call back into ToggleCountdown.
    connect(m_pCheckConvertTime, &QCheckBox::clicked, this, &RunControls::ToggleCountdown);
}

// Changes visibility only; a running queue or stream goes on when its tab is hidden.
void RunControls::ShowTab(bool fileTab)
{
    m_bFileTab = fileTab;
    m_pBtnStart->setVisible(fileTab);
    m_pBtnStop->setVisible(fileTab);
    // The countdown stops a stream conversion only: the file tab does not offer it.
    for (QWidget* widget :
         {static_cast<QWidget*>(m_pBtnStartStream), static_cast<QWidget*>(m_pCheckConvertTime),
          static_cast<QWidget*>(m_pSpinConvertTime), static_cast<QWidget*>(m_pLabelConvertTime)}) {
        widget->setVisible(!fileTab);
    }
}

// Replaces captions but not icons, so each caption is chosen from the current state. A paused
// queue reads Start, just like an idle one, because the next click resumes it.
void RunControls::Retranslate()
{
    m_pLabelConvertTime->setText(GetLanguageText(QStringLiteral("FMT_AutoStop")));
    m_pBtnStart->setText(GetLanguageText(m_nFileQueueState == QUEUE_RUNNING
                                             ? QStringLiteral("FMT_Pause")
                                             : QStringLiteral("FMT_Start")));
    m_pBtnStop->setText(GetLanguageText(QStringLiteral("FMT_Stop")));
    m_pBtnStartStream->setText(GetLanguageText(m_nStreamState == 1 ? QStringLiteral("FMT_Stop")
                                                                   : QStringLiteral("FMT_Start")));
}

// One button walks through the states: idle to running on the first click, then between running
// and paused. An empty table or the stream tab makes the click do nothing.
void RunControls::ToggleFileQueue()
{
    if (!m_bFileTab || m_pFileTable->rowCount() == 0) {
        return;
    }
    if (m_nFileQueueState == QUEUE_IDLE) {
        // Emitted before the queue starts, so directly connected slots finish their work before
        // the first task begins.
        emit SigRunStarted();
        m_nFileQueueState = QUEUE_RUNNING;
        SetStartLook(m_pBtnStart, "realstream/convert_pause_light.png", "FMT_Pause");
        m_pFileTable->Queue()->StartAll();
        return;
    }
    m_pFileTable->Queue()->TogglePause();
    // The new state is read back from the queue rather than flipped here, so the button follows
    // what the queue really did.
    if (m_pFileTable->Queue()->IsPaused()) {
        m_nFileQueueState = QUEUE_PAUSED;
        SetStartLook(m_pBtnStart, "realstream/convert_play_light.png", "FMT_Start");
    } else {
        m_nFileQueueState = QUEUE_RUNNING;
        SetStartLook(m_pBtnStart, "realstream/convert_pause_light.png", "FMT_Pause");
    }
}

void RunControls::StopFileQueue()
{
    if (m_bFileTab) {
        ResetFileQueue();
    }
}

void RunControls::ResetFileQueue()
{
    // Whatever tab is shown: a queue that ended on the stream tab must not leave the button
    // saying Pause over an idle queue.
    m_pFileTable->Queue()->StopAll();
    m_nFileQueueState = QUEUE_IDLE;
    SetStartLook(m_pBtnStart, "realstream/convert_play_light.png", "FMT_Start");
}

// Only a paused queue is reset, which returns the button to a fresh start; in the running or idle
// state nothing changes.
void RunControls::OnConvertingRowDeleted()
{
    if (m_nFileQueueState == QUEUE_PAUSED) {
        ResetFileQueue();
    }
}

void RunControls::ToggleStream()
{
    if (m_pStreamTable->rowCount() == 0) {
        return;
    }
    if (m_nStreamState == 1) {
        StopStream();
        return;
    }
    // Set before the signal, so a slot that calls Retranslate already gets the Stop caption.
    m_nStreamState = 1;
    emit SigRunStarted();
    SetStartLook(m_pBtnStartStream, "realstream/convert_stop_light.png", "FMT_Stop");
    m_pStreamTable->StartCurrentItem();
    m_pCheckConvertTime->setEnabled(true);
}

// The countdown goes first, so no further tick can arrive for a stream that is being stopped. Also
// called by timerEvent when the time is up.
void RunControls::StopStream()
{
    StopCountdown();
    m_pCheckConvertTime->setEnabled(false);
    SetStartLook(m_pBtnStartStream, "realstream/convert_play_light.png", "FMT_Start");
    m_pStreamTable->StopCurrentItem();
    m_nStreamState = 0;
}

// For a stream that ended without the button. Ending in StopStream also clears the countdown and
// disables its check box, as after a manual stop.
void RunControls::OnStreamEnded()
{
    SetStartLook(m_pBtnStartStream, "realstream/convert_play_light.png", "FMT_Start");
    m_nStreamState = 0;
    StopStream();
}

void RunControls::ToggleCountdown()
{
    if (!m_pCheckConvertTime->isChecked()) {
        StopCountdown();
        return;
    }
    // Seconds since midnight serve as the duration: 00:01:30 gives 90. The field is then locked,
    // because each tick overwrites it with the remaining time.
    m_nCountdownSeconds = QTime(0, 0).secsTo(m_pSpinConvertTime->time());
    m_pSpinConvertTime->setEnabled(false);
    // Qt's timer ids are positive, so 0 means no timer; the check prevents a second one from
    // counting along.
    if (m_nCountdownTimerId <= 0) {
        m_nCountdownTimerId = startTimer(kCountdownTickMs);
    }
}

// May be called with no countdown running. The time field keeps the remaining time rather than
// going back to the value first entered.
void RunControls::StopCountdown()
{
    if (m_nCountdownTimerId > 0) {
        killTimer(m_nCountdownTimerId);
        m_nCountdownTimerId = 0;
    }
    m_pCheckConvertTime->setChecked(false);
    m_pSpinConvertTime->setEnabled(true);
}

void RunControls::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_nCountdownTimerId) {
        return;
    }
    // Zero is tested before counting down, so 00:00:00 stays visible for one tick: from 2, the
    // ticks show 1, then 0, and the third stops the stream.
    if (m_nCountdownSeconds <= 0) {
        StopStream();
        return;
    }
    --m_nCountdownSeconds;
    m_pSpinConvertTime->setTime(QTime(0, 0).addSecs(m_nCountdownSeconds));
}

// Asks the queue and the stream table directly instead of using the button states, and covers both
// whichever tab is shown.
bool RunControls::Busy() const
{
    return m_pFileTable->Queue()->IsRunning() || m_pStreamTable->IsConverting();
}

// Stops each side only if it reports activity. Unlike ResetFileQueue and StopStream, it leaves the
// button looks and the countdown untouched.
void RunControls::StopAllNow()
{
    if (m_pFileTable->Queue()->IsRunning()) {
        m_pFileTable->Queue()->StopAll();
        m_nFileQueueState = QUEUE_IDLE;
    }
    if (m_pStreamTable->IsConverting()) {
        m_pStreamTable->StopCurrentItem();
        m_nStreamState = 0;
    }
}
