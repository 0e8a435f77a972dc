/*
 * Runs device recordings from a table, one at a time, and keeps each row's look in step with its
 * task. StartCurrentItem marks the table busy and hands the row's record to the session, whose
 * signals bring the outcome back: a successful start sets the one-second clock going, while a
 * failed start, a dead stream or a failed conversion ends in EndRunningTask. m_nRunningRow ties
 * those later signals to their row, so it has to follow when rows above it are removed. Records
 * live in the address items as copies: a change is read, altered and written back. Init must come
 * before the first AddItem or start.
 */
#include "StreamCvtTableWidget.h"

#include <QColor>
#include <QDesktopServices>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

#include "ConvertFailure.h"
#include "ConvertUtils.h"
#include "CustomMessageBox.h"
#include "DeviceFailure.h"
#include "DeviceStreamSession.h"
#include "LanguageTables.h"
#include "RecordField.h"
#include "StreamCvtStateWidget.h"

namespace {

constexpr int kColumnAddress = 0;
constexpr int kColumnState = 1;
constexpr int kColumnFolder = 2;
constexpr int kColumnCount = 3;
constexpr int kNarrowColumnWidth = 190;
constexpr int kTickMs = 1000;
constexpr int kSecondsPerHour = 3600;
constexpr int kSecondsPerMinute = 60;
// The same colours as in the state cell's style sheets: 79, 63, 63 is #4F3F3F and 214, 48, 48 is
// #D63030.
const QColor kIdleTextColor(79, 63, 63);
const QColor kErrorTextColor(214, 48, 48);

// Port 8000 and channel 2 end the text with ":8000 Channel 2".
QString AddressText(const STREAM_ITEM_INFO& record)
{
    return QString::fromUtf8(RecordField(record.szIpAddress)) +
           QString::asprintf(":%d ", record.nPort) + QStringLiteral("Channel") +
           QString::asprintf(" %d", record.nChannel);
}

}  // namespace

StreamCvtTableWidget::StreamCvtTableWidget() : QTableWidget(nullptr) {}

StreamCvtTableWidget::~StreamCvtTableWidget() = default;

bool StreamCvtTableWidget::Init()
{
    RegisterTaskRecordTypes();
    // Session and timer are connected only when they are created, so a second Init does not make a
    // slot run twice for one signal.
    if (!m_pSession) {
        m_pSession.reset(new DeviceStreamSession);
        connect(m_pSession.get(), &DeviceStreamSession::SigConvertStarted, this,
                &StreamCvtTableWidget::OnConvertStarted);
        connect(m_pSession.get(), &DeviceStreamSession::SigStreamDead, this,
                &StreamCvtTableWidget::OnStreamDead);
        connect(m_pSession.get(), &DeviceStreamSession::SigConvertFailed, this,
                &StreamCvtTableWidget::OnConvertFailed);
    }
    if (m_pTimer == nullptr) {
        m_pTimer = new QTimer(this);
        connect(m_pTimer, &QTimer::timeout, this, &StreamCvtTableWidget::OnTimeOut);
    }
    horizontalHeader()->setStretchLastSection(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    // The columns must exist before ReTranslateUI, since header labels are set only on columns the
    // table has.
    setColumnCount(kColumnCount);
    ReTranslateUI();
    verticalHeader()->hide();
    setColumnWidth(kColumnAddress, kNarrowColumnWidth);
    setColumnWidth(kColumnState, kNarrowColumnWidth);
    return true;
}

// The caller's record is changed too, so it matches what the row stores. The order of the steps
// matters: WriteRecord and ShowOutputFolder do nothing while their item is missing, and
// SetRowState needs both items and the state cell in place to colour the whole row.
void StreamCvtTableWidget::AddItem(STREAM_ITEM_INFO& item)
{
    if (!m_pSession) {
        return;
    }
    const int row = rowCount();
    insertRow(row);
    const QString output = RemoveFileExtension(QString::fromUtf8(RecordField(item.szDstPath))) +
                           m_pSession->GetTargetExtension(item.stDstPara.nFormat);
    CopyRecordText(item.szDstPath, sizeof(item.szDstPath), output.toUtf8());
    item.nState = STREAM_TASK_NOT_STARTED;

    const QString address = AddressText(item);
    auto* addressItem = new QTableWidgetItem(address);
    addressItem->setToolTip(address);
    setItem(row, kColumnAddress, addressItem);
    WriteRecord(row, item);
    setItem(row, kColumnFolder, new QTableWidgetItem);
    ShowOutputFolder(row, item);

    auto* cell = new StreamCvtStateWidget;
    cell->Init();
    cell->SetState(STREAM_TASK_NOT_STARTED);
    setCellWidget(row, kColumnState, cell);
    SetRowState(row, STREAM_TASK_NOT_STARTED);
}

// With no current row, currentRow() is -1, ReadRecord fails and the table stays idle. Between the
// request and the session's answer only m_nConvertState says that the task is busy; the record
// still holds its previous state.
void StreamCvtTableWidget::StartCurrentItem()
{
    if (m_nConvertState == STREAM_TASK_CONVERTING) {
        ShowTip("FMT_StreamCvtTip");
        return;
    }
    m_nRunningRow = currentRow();
    STREAM_ITEM_INFO record;
    if (!ReadRecord(m_nRunningRow, &record) || !m_pSession) {
        return;
    }
    // A start under way already counts as the one conversion.
    m_nConvertState = STREAM_TASK_CONVERTING;
    m_pSession->BeginStartConvert(record);
}

void StreamCvtTableWidget::OnConvertStarted(bool started)
{
    STREAM_ITEM_INFO record;
    const bool haveRecord = ReadRecord(m_nRunningRow, &record);
    if (started) {
        if (haveRecord) {
            record.nState = STREAM_TASK_CONVERTING;
            WriteRecord(m_nRunningRow, record);
        }
        // SetRowState passes over the converting state, so the cell changes to the clock at the
        // first tick, one second from here.
        SetRowState(m_nRunningRow, STREAM_TASK_CONVERTING);
        m_nElapsedSeconds = 0;
        m_pTimer->start(kTickMs);
        return;
    }
    // The record keeps the error with the row's look until the task is edited or started again.
    EndRunningTask(STREAM_TASK_CONVERT_ERROR);
}

void StreamCvtTableWidget::OnStreamDead()
{
    EndRunningTask(STREAM_TASK_OFFLINE);
}

void StreamCvtTableWidget::OnConvertFailed()
{
    EndRunningTask(STREAM_TASK_CONVERT_ERROR);
}

// Common end of a failed start, a failed conversion and a dead stream. The table is idle again and
// the row is up to date before the signals go out, so a slot that asks IsConverting gets false.
void StreamCvtTableWidget::EndRunningTask(int state)
{
    m_pTimer->stop();
    // Copied before StopConvert, so the text below does not depend on what the stop does to these
    // values.
    const LayerFailure failure{m_pSession->FailureCode(), m_pSession->FailureCause()};
    m_pSession->StopConvert();
    m_nConvertState = STREAM_TASK_NOT_STARTED;
    STREAM_ITEM_INFO record;
    if (ReadRecord(m_nRunningRow, &record)) {
        record.nState = state;
        WriteRecord(m_nRunningRow, record);
    }
    SetRowState(m_nRunningRow, state);
    // A start the device refused or left without data has no code of the conversion layer; a
    // stream turns offline when the device sent nothing for the dead-stream time.
    const QString deviceReason = DeviceFailureReason(*m_pSession);
    // An error with code 0 and a device reason shows the general error text followed by that
    // reason. With any other code the conversion layer's text wins even if the device gave a
    // reason, and code 0 without a reason goes to ConvertErrorText as well.
    const QString text =
        state != STREAM_TASK_CONVERT_ERROR
            ? GetLanguageText(QStringLiteral("FMT_OffLine")) + QStringLiteral(" \u2014 ") +
                  GetLanguageText(QStringLiteral("FMT_ErrDeviceNoData"))
        : failure.code == 0 && !deviceReason.isEmpty()
            ? GetLanguageText(QStringLiteral("FMT_ConvertError")) + QLatin1Char(' ') + deviceReason
            : ConvertErrorText(failure);
    // Set after SetRowState, which clears the tool tip only for a task that is not started.
    if (StreamCvtStateWidget* cell = StateCell(m_nRunningRow)) {
        cell->setToolTip(text);
    }
    const QTableWidgetItem* address = item(m_nRunningRow, kColumnAddress);
    emit SigTaskFailed(address != nullptr ? address->text() : QString(), text);
    emit SigStreamCvtError();
}

// Acts on the running row, not on the selected one, which the user may have moved since the start.
void StreamCvtTableWidget::StopCurrentItem()
{
    if (!m_pSession || m_pTimer == nullptr) {
        return;
    }
    m_pTimer->stop();
    m_pSession->StopConvert();
    m_nConvertState = STREAM_TASK_NOT_STARTED;
    STREAM_ITEM_INFO record;
    if (!ReadRecord(m_nRunningRow, &record)) {
        return;
    }
    // An error or an offline stream stays on show: only a converting task becomes not started.
    if (record.nState == STREAM_TASK_CONVERTING) {
        record.nState = STREAM_TASK_NOT_STARTED;
        WriteRecord(m_nRunningRow, record);
    }
    SetRowState(m_nRunningRow, record.nState);
}

// Counts ticks rather than reading a clock. The operators / and % work from left to right: 3725
// seconds give 3725 / 3600 = 1 hour, 3725 % 3600 = 125 and 125 / 60 = 2 minutes, and 3725 % 60 = 5
// seconds.
void StreamCvtTableWidget::OnTimeOut()
{
    ++m_nElapsedSeconds;
    if (StreamCvtStateWidget* cell = StateCell(m_nRunningRow)) {
        cell->SetConvertTime(m_nElapsedSeconds / kSecondsPerHour,
                             m_nElapsedSeconds % kSecondsPerHour / kSecondsPerMinute,
                             m_nElapsedSeconds % kSecondsPerMinute);
    }
}

void StreamCvtTableWidget::ReTranslateUI()
{
    setHorizontalHeaderLabels({GetLanguageText(QStringLiteral("FMT_StreamAddress")),
                               GetLanguageText(QStringLiteral("FMT_ConvertState")),
                               GetLanguageText(QStringLiteral("FMT_OutputFolder"))});
    for (int row = 0; row < rowCount(); ++row) {
        STREAM_ITEM_INFO record;
        StreamCvtStateWidget* cell = StateCell(row);
        if (cell != nullptr && ReadRecord(row, &record)) {
            // A converting row has no text in the look table, so its clock stays as it is.
            cell->SetStateText(record.nState);
        }
    }
}

// False means that the user declined or that there was no current row to delete.
bool StreamCvtTableWidget::CleanItems(int mode)
{
    switch (mode) {
        case 0:
            return CleanAllItems();
        case 1:
            return DeleteCurrentItem();
        default:
            return true;
    }
}

bool StreamCvtTableWidget::CleanAllItems()
{
    if (m_nConvertState == STREAM_TASK_CONVERTING) {
        if (CustomMessageBox::MsgBox(this, GetLanguageText(QStringLiteral("FMT_Tip")),
                                     GetLanguageText(QStringLiteral("FMT_CleanAllTip")),
                                     CustomMessageBox::MSGBOX_CONFIRM) != 1) {
            return false;
        }
        // Stopped while the row still exists, because the stop reads and rewrites its record.
        // Removing the rows then deletes the items and the records in them.
        StopCurrentItem();
    }
    setRowCount(0);
    return true;
}

bool StreamCvtTableWidget::DeleteCurrentItem()
{
    const int row = currentRow();
    if (row < 0) {
        return false;
    }
    if (row == m_nRunningRow && m_nConvertState == STREAM_TASK_CONVERTING) {
        if (CustomMessageBox::MsgBox(this, GetLanguageText(QStringLiteral("FMT_Tip")),
                                     GetLanguageText(QStringLiteral("FMT_DeleteStreamTip")),
                                     CustomMessageBox::MSGBOX_CONFIRM) != 1) {
            return false;
        }
        StopCurrentItem();
        emit SigStreamCvtError();
    }
    removeRow(row);
    // Rows below the removed one move up by one: with row 3 running, deleting row 1 makes it row
    // 2, and later ticks and signals must reach it there.
    if (m_nRunningRow > row) {
        --m_nRunningRow;
    }
    selectRow(row);
    return true;
}

// Replaces what the vector held with copies in row order; a row without an address item is left
// out.
void StreamCvtTableWidget::GetAllItems(std::vector<STREAM_ITEM_INFO>* items)
{
    if (items == nullptr) {
        return;
    }
    items->clear();
    for (int row = 0; row < rowCount(); ++row) {
        STREAM_ITEM_INFO record;
        if (ReadRecord(row, &record)) {
            items->push_back(record);
        }
    }
}

bool StreamCvtTableWidget::GetCurrentItemForModify(STREAM_ITEM_INFO* out)
{
    const int row = currentRow();
    STREAM_ITEM_INFO record;
    if (out == nullptr || !ReadRecord(row, &record)) {
        return false;
    }
    *out = record;
    // Both checks are needed: a start still waiting for its answer shows only in m_nConvertState,
    // as the record is not marked converting until OnConvertStarted. The record has been copied to
    // the caller even when the result is false.
    const bool running = row == m_nRunningRow && m_nConvertState == STREAM_TASK_CONVERTING;
    if (!running && record.nState != STREAM_TASK_CONVERTING) {
        return true;
    }
    ShowTip("FMT_OpenModifyParaTip");
    return false;
}

// The state passed in is ignored. Going back to not started also removes the colour and tool tip
// of an earlier error.
void StreamCvtTableWidget::UpdateCurrentItem(STREAM_ITEM_INFO info)
{
    const int row = currentRow();
    if (row < 0 || item(row, kColumnAddress) == nullptr) {
        return;
    }
    info.nState = STREAM_TASK_NOT_STARTED;
    WriteRecord(row, info);
    ShowOutputFolder(row, info);
    SetRowState(row, STREAM_TASK_NOT_STARTED);
}

// Takes the folder from the record, not from the cell's text; without a current row nothing opens.
void StreamCvtTableWidget::OpenOutputFolder()
{
    STREAM_ITEM_INFO record;
    if (ReadRecord(currentRow(), &record)) {
        QDesktopServices::openUrl(
            QUrl::fromLocalFile(GetFileDir(QString::fromUtf8(RecordField(record.szDstPath)))));
    }
}

void StreamCvtTableWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        emit SigShowStreamTableRightMenu();
    }
    // The base class still gets the press, as it does the selecting of rows.
    QTableWidget::mousePressEvent(event);
}

// Handles only the states that have an icon and a text. An offline row keeps the idle colour in
// its address and folder, and only its state text turns red.
void StreamCvtTableWidget::SetRowState(int row, int state)
{
    QTableWidgetItem* address = item(row, kColumnAddress);
    QTableWidgetItem* folder = item(row, kColumnFolder);
    if (address == nullptr || folder == nullptr) {
        return;
    }
    if (state != STREAM_TASK_NOT_STARTED && state != STREAM_TASK_CONVERT_ERROR &&
        state != STREAM_TASK_OFFLINE) {
        return;
    }
    const QColor color = state == STREAM_TASK_CONVERT_ERROR ? kErrorTextColor : kIdleTextColor;
    address->setForeground(color);
    folder->setForeground(color);
    if (StreamCvtStateWidget* cell = StateCell(row)) {
        cell->SetState(state);
        // The reason of an error or of an offline stream stays as long as that state does.
        if (state == STREAM_TASK_NOT_STARTED) {
            cell->setToolTip(QString());
        }
    }
}

// Gives a copy, so changes to it reach the row only through WriteRecord. On false, as for row -1,
// the output is left untouched.
bool StreamCvtTableWidget::ReadRecord(int row, STREAM_ITEM_INFO* out) const
{
    const QTableWidgetItem* address = item(row, kColumnAddress);
    if (address == nullptr) {
        return false;
    }
    *out = address->data(Qt::UserRole).value<STREAM_ITEM_INFO>();
    return true;
}

void StreamCvtTableWidget::WriteRecord(int row, const STREAM_ITEM_INFO& record)
{
    if (QTableWidgetItem* address = item(row, kColumnAddress)) {
        address->setData(Qt::UserRole, QVariant::fromValue(record));
    }
}

void StreamCvtTableWidget::ShowOutputFolder(int row, const STREAM_ITEM_INFO& record)
{
    if (QTableWidgetItem* folder = item(row, kColumnFolder)) {
        const QString text = GetFileDir(QString::fromUtf8(RecordField(record.szDstPath)));
        folder->setText(text);
        folder->setToolTip(text);
    }
}

// Null when the row has no state cell, which callers must check.
StreamCvtStateWidget* StreamCvtTableWidget::StateCell(int row) const
{
    return qobject_cast<StreamCvtStateWidget*>(cellWidget(row, kColumnState));
}

void StreamCvtTableWidget::ShowTip(const char* key)
{
    CustomMessageBox::MsgBox(this, GetLanguageText(QStringLiteral("FMT_Tip")),
                             GetLanguageText(QString::fromLatin1(key)),
                             CustomMessageBox::MSGBOX_INFORMATION);
}
