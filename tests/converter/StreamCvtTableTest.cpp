// The stream task table offscreen: rows as tasks are added, the elapsed time in the state cell,
// starts that answer later without blocking, the one-conversion rule, a failed start that keeps
// its error, a dead stream that turns its row offline, deleting and clearing with and without a
// running task, the right click and a language change. The gst-rtsp-server peer is the device.
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "DevicePeer.h"
#include "DeviceStreamSession.h"
#include "LanguageTables.h"
#include "MessageBoxCatcher.h"
#include "StreamCvtStateWidget.h"
#include "StreamCvtTableWidget.h"

using devicetest::DevicePeer;
using devicetest::MessageBoxCatcher;

using devicetest::kBoundMs;
using devicetest::Key;

class StreamCvtTableTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        LoadAllLanguageTables();
        SetCurrentLanguage(LANGUAGE_ENGLISH);
    }

    void init()
    {
        // Set again for each test because the language test switches away from English, and a
        // failed check there returns before it switches back.
        SetCurrentLanguage(LANGUAGE_ENGLISH);
        m_peer = std::make_unique<DevicePeer>();
        QVERIFY(m_peer->Started());
        m_dir = std::make_unique<QTemporaryDir>();
        m_table = std::make_unique<StreamCvtTableWidget>();
        QVERIFY(m_table->Init());
        m_table->show();
    }

    void cleanup()
    {
        // The table goes first, so its session is closed while the peer and the output folder
        // still exist.
        m_table.reset();
        m_peer.reset();
        m_dir.reset();
    }

    void addedRowShowsTheTask()
    {
        STREAM_ITEM_INFO task = Task();
        // The path from Task() ends in cam.mp4 and the state is a leftover error. AddItem has to
        // turn the extension into .avi to match the format and reset the state.
        task.stDstPara.nFormat = FORMAT_AVI;
        task.nState = STREAM_TASK_CONVERT_ERROR;
        m_table->AddItem(task);
        // The caller's record is updated as it is stored.
        const QString expected = m_dir->filePath("rec/cam.avi");
        QCOMPARE(QString::fromUtf8(task.szDstPath), expected);
        QCOMPARE(task.nState, static_cast<int>(STREAM_TASK_NOT_STARTED));
        QCOMPARE(QString::fromUtf8(Record(0).szDstPath), expected);
        QCOMPARE(m_table->item(0, 0)->text(),
                 QStringLiteral("127.0.0.1:%1 Channel 1").arg(m_peer->Port()));
        QCOMPARE(m_table->item(0, 0)->toolTip(), m_table->item(0, 0)->text());
        // The path column shows only the folder, with its closing slash, and not the file name.
        QCOMPARE(m_table->item(0, 2)->text(), m_dir->filePath("rec/"));
        QCOMPARE(CellText(0), Key("FMT_NoStart"));
        QCOMPARE(m_table->item(0, 0)->foreground().color(), QColor(79, 63, 63));
    }

    void elapsedTimeInTheStateCell()
    {
        AddRows(1);
        // The ticks are called by hand, each counting as one second, so more than an hour is
        // tested without waiting and without a device connection.
        m_table->OnTimeOut();
        QCOMPARE(CellText(0), QStringLiteral("00:00:01"));
        for (int second = 2; second <= 3725; ++second) {
            m_table->OnTimeOut();
        }
        // 3725 ticks are 1 x 3600 + 2 x 60 + 5 seconds, which covers the carry into minutes and
        // into hours.
        QCOMPARE(CellText(0), QStringLiteral("01:02:05"));
        QCOMPARE(Cell(0)->GetState(), static_cast<int>(STREAM_TASK_CONVERTING));
    }

    void startAnswersLaterThenStopResets()
    {
        AddRows(2);
        m_table->setCurrentCell(0, 0);
        m_table->StartCurrentItem();
        // The start runs off the GUI thread: it has not answered when the call returns.
        QVERIFY(m_table->IsConverting());
        // IsConverting() is already true while the record still says not started. The record
        // changes only when the answer arrives, which needs the event loop that the next wait
        // runs.
        QCOMPARE(Record(0).nState, static_cast<int>(STREAM_TASK_NOT_STARTED));
        QTRY_COMPARE_WITH_TIMEOUT(Record(0).nState, static_cast<int>(STREAM_TASK_CONVERTING),
                                  kBoundMs);
        QTRY_COMPARE_WITH_TIMEOUT(CellText(0), QStringLiteral("00:00:01"), kBoundMs);

        {
            // One conversion at a time: the other row is refused and nothing changes.
            MessageBoxCatcher catcher;
            m_table->setCurrentCell(1, 0);
            m_table->StartCurrentItem();
            QVERIFY(catcher.ShowedOnly("FMT_StreamCvtTip"));
            QCOMPARE(Record(1).nState, static_cast<int>(STREAM_TASK_NOT_STARTED));
            // The refused start must not disturb the session of the row that is converting.
            QVERIFY(m_table->GetSession()->IsLoggedIn());
            // Nor can the converting row be edited.
            catcher.Clear();
            m_table->setCurrentCell(0, 0);
            STREAM_ITEM_INFO record;
            QVERIFY(!m_table->GetCurrentItemForModify(&record));
            QVERIFY(catcher.ShowedOnly("FMT_OpenModifyParaTip"));
        }

        m_table->StopCurrentItem();
        QVERIFY(!m_table->IsConverting());
        QCOMPARE(Record(0).nState, static_cast<int>(STREAM_TASK_NOT_STARTED));
        QCOMPARE(CellText(0), Key("FMT_NoStart"));
        QVERIFY(!m_table->GetSession()->IsLoggedIn());
        // The output path can still be read after the stop, and the recording there holds data.
        QVERIFY(QFileInfo(m_table->GetSession()->GetOutputPath()).size() > 0);
    }

    // The main window answers the error signal with a stop; the row and its record keep the
    // error until the task is edited.
    void failedStartKeepsItsError()
    {
        // The peer is given a password other than its own, so the start is accepted here and fails
        // later.
        AddRows(1, "wrong");
        QSignalSpy error(m_table.get(), &StreamCvtTableWidget::SigStreamCvtError);
        connect(m_table.get(), &StreamCvtTableWidget::SigStreamCvtError, m_table.get(),
                &StreamCvtTableWidget::StopCurrentItem);
        m_table->setCurrentCell(0, 0);
        m_table->StartCurrentItem();
        QVERIFY(error.wait(kBoundMs));
        QCOMPARE(error.size(), 1);
        QVERIFY(!m_table->IsConverting());
        // The connected stop has run by now, yet the error state is still there: stopping resets a
        // converting row but not a failed one.
        QCOMPARE(Record(0).nState, static_cast<int>(STREAM_TASK_CONVERT_ERROR));
        QCOMPARE(CellText(0), Key("FMT_ConvertError"));
        QCOMPARE(m_table->item(0, 0)->foreground().color(), QColor(214, 48, 48));
        QVERIFY(!m_table->GetSession()->IsLoggedIn());

        STREAM_ITEM_INFO record;
        // Unlike a converting row, a failed one may be edited. Storing the record with the right
        // password clears the error, and the start that follows shows that the new password is
        // really used.
        QVERIFY(m_table->GetCurrentItemForModify(&record));
        CopyRecordText(record.szPassword, sizeof(record.szPassword), devicetest::kPassword);
        m_table->UpdateCurrentItem(record);
        QCOMPARE(Record(0).nState, static_cast<int>(STREAM_TASK_NOT_STARTED));
        QCOMPARE(CellText(0), Key("FMT_NoStart"));
        StartRow(0);
        m_table->StopCurrentItem();
    }

    void deadStreamTurnsTheRowOffline()
    {
        // Set before the start, so that the loss of the stream is noticed soon after the peer
        // stops.
        m_table->GetSession()->SetDeadStreamMs(1500);
        AddRows(1);
        QSignalSpy error(m_table.get(), &StreamCvtTableWidget::SigStreamCvtError);
        StartRow(0);
        // The row is converting at this point, so the peer vanishes in the middle of a recording
        // and not during a login.
        m_peer->Stop();
        QVERIFY(error.wait(kBoundMs));
        QVERIFY(!m_table->IsConverting());
        QCOMPARE(Record(0).nState, static_cast<int>(STREAM_TASK_OFFLINE));
        QCOMPARE(CellText(0), Key("FMT_OffLine"));
        // Offline is a fault: it reads in the error colour, never in the colour of done.
        auto* text = Cell(0)->findChild<QLabel*>(QStringLiteral("F_OFFLINE_STATE"));
        QVERIFY(text != nullptr);
        // The style sheet's colour reaches the palette only when the label is polished; without
        // this the palette could still hold the default colour.
        text->ensurePolished();
        QCOMPARE(text->palette().color(text->foregroundRole()), QColor(0xD6, 0x30, 0x30));
        QVERIFY(!m_table->GetSession()->IsLoggedIn());
        // The main window's stop leaves the offline row as it is.
        m_table->StopCurrentItem();
        QCOMPARE(Record(0).nState, static_cast<int>(STREAM_TASK_OFFLINE));
    }

    void deletingAroundTheRunningRow()
    {
        AddRows(3);
        // The last row runs, so there are idle rows above it to delete.
        StartRow(2);
        QSignalSpy error(m_table.get(), &StreamCvtTableWidget::SigStreamCvtError);
        {
            // A row above the running one goes without a question; the time goes on below.
            MessageBoxCatcher catcher;
            m_table->setCurrentCell(0, 0);
            // The argument 1 deletes the current row; 0, used in the next test, clears the table.
            // Both return false if the user declines.
            QVERIFY(m_table->CleanItems(1));
            QVERIFY(catcher.Texts().isEmpty());
            QCOMPARE(m_table->rowCount(), 2);
            // The running task has moved from row 2 to row 1. This tick must reach it there: a
            // table that kept the old index would miss the row or write the time into another one.
            m_table->OnTimeOut();
            QVERIFY(CellText(1).contains(':'));
            QCOMPARE(CellText(0), Key("FMT_NoStart"));
        }
        m_table->setCurrentCell(1, 0);
        {
            // The catcher answers the question with a refusal, which must leave the row and its
            // conversion as they were.
            MessageBoxCatcher cancel(false);
            QVERIFY(!m_table->CleanItems(1));
            QVERIFY(cancel.ShowedOnly("FMT_DeleteStreamTip"));
            QCOMPARE(m_table->rowCount(), 2);
            QVERIFY(m_table->IsConverting());
        }
        {
            MessageBoxCatcher accept(true);
            QVERIFY(m_table->CleanItems(1));
            QVERIFY(accept.ShowedOnly("FMT_DeleteStreamTip"));
        }
        QCOMPARE(m_table->rowCount(), 1);
        // The spy has watched all three deletions, so the single signal belongs to the running
        // row: removing the idle one and declining the question emitted nothing.
        QCOMPARE(error.size(), 1);
        QVERIFY(!m_table->IsConverting());
        QVERIFY(!m_table->GetSession()->IsLoggedIn());
    }

    void clearingAsksOnlyWhileConverting()
    {
        AddRows(2);
        {
            MessageBoxCatcher catcher;
            QVERIFY(m_table->CleanItems(0));
            QVERIFY(catcher.Texts().isEmpty());
            QCOMPARE(m_table->rowCount(), 0);
        }
        AddRows(2);
        // The second row runs while the first is idle; one converting row is enough for clearing
        // to ask.
        StartRow(1);
        {
            MessageBoxCatcher cancel(false);
            QVERIFY(!m_table->CleanItems(0));
            QVERIFY(cancel.ShowedOnly("FMT_CleanAllTip"));
            QCOMPARE(m_table->rowCount(), 2);
        }
        {
            MessageBoxCatcher accept(true);
            QVERIFY(m_table->CleanItems(0));
        }
        QCOMPARE(m_table->rowCount(), 0);
        QVERIFY(!m_table->IsConverting());
        // A value other than 0 and 1, on a table that is already empty, also reports success.
        QVERIFY(m_table->CleanItems(7));
    }

    void rightClickSignalsBeforeTheRowIsSelected()
    {
        AddRows(2);
        m_table->setCurrentCell(-1, -1);
        // -2 is a value currentRow() does not return, so the -1 expected below proves both that
        // the signal came and that no row was current at that moment.
        int rowAtSignal = -2;
        connect(m_table.get(), &StreamCvtTableWidget::SigShowStreamTableRightMenu, this,
                [&] { rowAtSignal = m_table->currentRow(); });
        // The item's rectangle is in viewport coordinates, which is why the click goes to the
        // viewport and not to the table.
        const QRect cell = m_table->visualItemRect(m_table->item(1, 0));
        QTest::mouseClick(m_table->viewport(), Qt::RightButton, Qt::NoModifier, cell.center());
        QCOMPARE(rowAtSignal, -1);
        QCOMPARE(m_table->currentRow(), 1);
    }

    void languageChangeRetranslates()
    {
        AddRows(1);
        SetCurrentLanguage(0);
        // Choosing a language does not count on the table following by itself; its texts are
        // renewed by this call.
        m_table->ReTranslateUI();
        QCOMPARE(m_table->horizontalHeaderItem(0)->text(), Key("FMT_StreamAddress"));
        QCOMPARE(CellText(0), Key("FMT_NoStart"));
        // Guards the comparisons above: if the chosen table held the English text, they would pass
        // without any translation having happened.
        QVERIFY(CellText(0) != QStringLiteral("Unconverted"));
        SetCurrentLanguage(LANGUAGE_ENGLISH);
        m_table->ReTranslateUI();
        QCOMPARE(m_table->horizontalHeaderItem(2)->text(), QStringLiteral("Saving Path"));
        QCOMPARE(CellText(0), QStringLiteral("Unconverted"));
    }

private:
    std::unique_ptr<DevicePeer> m_peer;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StreamCvtTableWidget> m_table;

    STREAM_ITEM_INFO Task(const char* password = devicetest::kPassword) const
    {
        // Rows made from this share one device address and one target path, so tests tell them
        // apart by row number alone.
        return m_peer->Task(m_dir->filePath("rec/cam.mp4"), password);
    }

    void AddRows(int count, const char* password = devicetest::kPassword)
    {
        for (int i = 0; i < count; ++i) {
            // A fresh record for each row, because AddItem writes the final path and state back
            // into its argument.
            STREAM_ITEM_INFO task = Task(password);
            m_table->AddItem(task);
        }
    }

    STREAM_ITEM_INFO Record(int row) const
    {
        // Reads the stored records and not the cells, so a test can check the two separately. A
        // row past the end gives an empty record in place of an invalid access.
        std::vector<STREAM_ITEM_INFO> items;
        m_table->GetAllItems(&items);
        return row < static_cast<int>(items.size()) ? items[row] : STREAM_ITEM_INFO{};
    }

    StreamCvtStateWidget* Cell(int row) const
    {
        // The state column holds a widget, not an item. The result is null for a row that does not
        // exist, so callers ask only for rows they have added.
        return qobject_cast<StreamCvtStateWidget*>(m_table->cellWidget(row, 1));
    }

    // The text the cell shows: the elapsed time while converting, else its state text.
    QString CellText(int row) const
    {
        const QLabel* time = Cell(row)->findChild<QLabel*>(QStringLiteral("ProgressBar"));
        // Asks whether the label is shown within its cell, which does not depend on the table
        // itself being on screen. Otherwise the first other label with text supplies the state.
        if (time->isVisibleTo(Cell(row))) {
            return time->text();
        }
        for (const QLabel* label : Cell(row)->findChildren<QLabel*>()) {
            if (label != time && !label->text().isEmpty()) {
                return label->text();
            }
        }
        return QString();
    }

    // Starts row `row` and waits until it converts.
    void StartRow(int row)
    {
        // StartCurrentItem() takes no row and works on the current one, so the row is selected
        // first. It stays current afterwards, which the tests that go on to stop it rely on.
        m_table->setCurrentCell(row, 0);
        m_table->StartCurrentItem();
        QTRY_COMPARE_WITH_TIMEOUT(Record(row).nState, static_cast<int>(STREAM_TASK_CONVERTING),
                                  kBoundMs);
    }
};

QTEST_MAIN(StreamCvtTableTest)
#include "StreamCvtTableTest.moc"
