// The file task table and its queue over the real conversion layer: rows converting in table
// order to the end, moving on at the layer's end event, the output names, a failing source,
// encrypted rows and their keys, pause, stop, reordering, the three kinds of cleaning, paced
// loading and the row look.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "FileConvertProcess.h"
#include "FileCvtStateWidget.h"
#include "FileCvtTableWidget.h"
#include "FileTaskKit.h"
#include "FileTaskQueue.h"
#include "LanguageTables.h"
#include "TestSkinFolder.h"
#include "Trevox.h"

using filetaskkit::Fixture;
using filetaskkit::MakeItem;

namespace {

// Four minutes for waits on real conversions. The QTRY macros stop waiting as soon as their
// condition holds, so a large limit costs time only when a test fails.
const int kConvertTimeoutMs = 240000;
// A marker, not a path: NewTable compares each source with it and builds the slow item instead.
// That row's source name reads clip_long.mkv, which the tests below rely on.
const QString kSlow = "slow";

// Answers the next modal box with OK or Cancel once it shows.
void AnswerNextBox(bool ok)
{
    // Must be called before the call that opens the box, because that call does not return until
    // the box is answered. The zero timer fires inside the box's own event loop, where the box is
    // the active modal widget. A failed QVERIFY here leaves only the lambda, though it still marks
    // the test as failed.
    QTimer::singleShot(0, [ok] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        if (ok) {
            box->accept();
        } else {
            box->reject();
        }
    });
}

// A stopped row or an encrypted row left waiting is not final, so a table holding one does not
// satisfy AllFinal.
bool IsFinal(int32_t state)
{
    return state == FILE_TASK_FINISHED || state == FILE_TASK_CONVERT_ERROR;
}

// Notes the rows in the order they reach a final state; true once all have.
bool AllFinal(const FileCvtTableWidget& table, std::vector<int>& order)
{
    // The vector carries the result from one poll to the next, so a caller passes the same one
    // each time. It holds row numbers, not tasks. Rows that end between two polls are added in
    // table order: if rows 2 and 0 both ended since the last poll, 0 is noted before 2.
    for (int row = 0; row < table.rowCount(); ++row) {
        // The search keeps a row from being added again on later polls, which would make the size
        // check below come true too early.
        if (IsFinal(table.GetRowItem(row).nState) &&
            std::find(order.begin(), order.end(), row) == order.end()) {
            order.push_back(row);
        }
    }
    return static_cast<int>(order.size()) == table.rowCount();
}

// Notes a moment when a row has ended and the next one has not started (its output not yet
// named); true once all rows have ended.
bool AllFinalWithoutPause(const FileCvtTableWidget& table, std::vector<int>& order, bool& paused)
{
    // Counts on rows ending from the top down: with order {0}, the next row to start is 1. While
    // not done, order is shorter than the table, so that row exists.
    const bool done = AllFinal(table, order);
    const int next = static_cast<int>(order.size());
    // Before the first row ends there is no gap to look for, so polls with an empty order are
    // skipped.
    if (!done && next > 0) {
        const QString output = table.item(next, FileCvtTableWidget::COL_OUTPUT)->text();
        // The output cell holds just the folder until the row starts, then a name such as
        // clip_20180102030405.ts. A missing stamp means the row has not started. Once set, paused
        // stays set, so one bad poll is enough to fail the caller.
        paused = paused || !output.contains(QRegularExpression("_\\d{14}\\.ts$"));
    }
    return done;
}

// When the row's output was last written, in nanoseconds. A row's conversion runs only once the
// one before it in the queue has ended, so these times give the order in which rows ran, finer than
// polling the table for finished rows.
long long OutputWrittenNs(const FileCvtTableWidget& table, int row)
{
    // Works on the modification time of the path in the row's record, so the row must have been
    // given its final output name first.
    struct stat info {};
    // A missing output gives -1. Callers check that the earliest time is above 0 before comparing,
    // since -1 would pass as earlier than a real time.
    if (stat(table.GetRowItem(row).szDstPath, &info) != 0)
        return -1;
    // Widened before multiplying so that the nanosecond count fits: 2 s and 5 ns become
    // 2000000005. Callers compare with <=, as file systems may stamp files more coarsely than this
    // and two short conversions can share a time.
    return static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
}

// Asking for progress above 0, and not just the converting state, makes sure the conversion has
// really moved before a test pauses, moves or deletes its row.
bool ShowsProgress(const FileCvtTableWidget& table, int row)
{
    const FileCvtStateWidget* cell = table.GetStateWidget(row);
    return cell != nullptr && cell->GetState() == FILE_TASK_CONVERTING && cell->GetProgress() > 0;
}

// The threads of this process.
int ThreadCount()
{
    // Linux lists one directory per thread here; the dot entries are filtered out so that they do
    // not count as threads.
    return QDir(QStringLiteral("/proc/self/task"))
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
        .size();
}

// The threads beside the caller's while the conversion `start` begins is held paused by `pause`,
// stopped by `stop` after the count.
int ThreadsOfAPausedConversion(const std::function<bool()>& start,
                               const std::function<void()>& pause,
                               const std::function<void()>& stop)
{
    // Counted just before the start, so threads already running in the process, such as those left
    // by earlier tests, cancel out in the difference.
    const int before = ThreadCount();
    // On a failed start neither pause nor stop is called, and -1 cannot be mistaken for a count of
    // added threads.
    if (!start()) {
        return -1;
    }
    // Pausing first holds the conversion open, so it cannot run to its end and drop its threads
    // while they are counted. Stopping has to wait until after the count for the same reason.
    pause();
    const int during = ThreadCount();
    stop();
    return during - before;
}

// Reads the record, not the cell. The name has no folder: a row made from /nowhere/a.mp4 gives
// a.mp4.
QString SourceName(const FileCvtTableWidget& table, int row)
{
    return QString::fromUtf8(table.GetRowItem(row).szSrcName);
}

}  // namespace

// QtTest runs the private slots as tests in the order they are declared. A slot whose name ends in
// _data fills the table of rows for the test of the same name, which then runs once per row.
class FileCvtTableTest : public QObject {
    Q_OBJECT

private:
    // Ends with a slash because callers append file names directly. The path changes with each
    // test, since init replaces m_out.
    QString OutFolder() const { return m_out->path() + "/out/"; }

    // A table of tasks for `sources`; kSlow stands for the task that takes several seconds.
    std::unique_ptr<FileCvtTableWidget> NewTable(const std::vector<QString>& sources)
    {
        // The table has no parent, so the returned pointer is its only owner and takes the table
        // down at the end of the test. Null means Init failed; callers check for it before use.
        auto table = std::make_unique<FileCvtTableWidget>();
        if (!table->Init()) {
            return nullptr;
        }
        for (const QString& source : sources) {
            ITEM_INFO item = source == kSlow ? filetaskkit::MakeSlowItem(OutFolder())
                                             : MakeItem(source, OutFolder());
            table->AddItem(item);
        }
        return table;
    }

    // The skin folder lives from initTestCase to cleanupTestCase, so a file one test writes into
    // it is still there for the next. The output folder below lives for a single test or data row.
    std::unique_ptr<TestSkinFolder> m_skin;
    std::unique_ptr<QTemporaryDir> m_out;

private slots:
    void initTestCase()
    {
        m_skin = std::make_unique<TestSkinFolder>();
        // The expected texts come from GetLanguageText, so the language has to be loaded and
        // chosen before the first test. A test that switches it must switch back to English.
        LoadLanguageXml_en(":/Quintar/LanguageXML/Language_en.xml");
        SetCurrentLanguage(LANGUAGE_ENGLISH);
    }
    void init() { m_out = std::make_unique<QTemporaryDir>(); }
    // Runs after the test function has returned, so tables and runners local to it are gone before
    // the folder they wrote to is deleted.
    void cleanup() { m_out.reset(); }
    void cleanupTestCase() { m_skin.reset(); }

    // The middle source is one that fails, which shows that an error neither stops the queue nor
    // delays the row after it.
    void convertsRowsInOrderToTheEnd()
    {
        auto table = NewTable({Fixture("converter/clip_h264_alaw.mkv"),
                               Fixture("converter/clip_headonly.mp4"),
                               Fixture("converter/clip_h264_aac.mp4")});
        QVERIFY(table != nullptr);
        // Attached before StartAll, because the signal can be sent from inside that call, as it is
        // when no row can run.
        QSignalSpy finished(table.get(), &FileCvtTableWidget::SigFileCvtFinished);
        // One second of slack on this side and on the later one, since the name's time stamp holds
        // whole seconds only.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        table->Queue()->StartAll();
        QVERIFY(table->Queue()->IsRunning());
        std::vector<int> order;
        bool paused = false;
        // Each poll both collects the order of ending and looks for a gap between rows; the two
        // are checked after the wait.
        QTRY_VERIFY_WITH_TIMEOUT(AllFinalWithoutPause(*table, order, paused), kConvertTimeoutMs);
        // The signal has its own short wait, as the last row's final state may be seen before the
        // signal arrives. A count of exactly 1 also rules out one signal per row.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);

        QCOMPARE(order, (std::vector<int>{0, 1, 2}));
        QVERIFY2(!paused, "a row ended and the next waited for the queue's next tick");
        QVERIFY(!table->Queue()->IsRunning());
        const int32_t expected[] = {FILE_TASK_FINISHED, FILE_TASK_CONVERT_ERROR,
                                    FILE_TASK_FINISHED};
        const char* const names[] = {"clip_h264_alaw", "clip_headonly", "clip_h264_aac"};
        for (int row = 0; row < 3; ++row) {
            const ITEM_INFO item = table->GetRowItem(row);
            // The state is kept twice, in the row's record and in its state cell, and the two must
            // agree once the row has ended.
            QCOMPARE(item.nState, expected[row]);
            QCOMPARE(table->GetStateWidget(row)->GetState(), expected[row]);
            const QString output = QString::fromUtf8(item.szDstPath);
            // A failed conversion leaves nothing, and its row names no output file.
            if (item.nState != FILE_TASK_FINISHED) {
                // The failed row's record has gone back to the name without a time stamp, and its
                // cell shows the folder again, as before the start.
                QCOMPARE(output, OutFolder() + names[row] + ".ts");
                QCOMPARE(table->item(row, FileCvtTableWidget::COL_OUTPUT)->text(), OutFolder());
                // The wildcard catches a leftover under either name, with or without the time
                // stamp.
                QCOMPARE(QDir(OutFolder()).entryList({"clip_headonly*"}, QDir::Files),
                         QStringList());
                continue;
            }
            // The folder is escaped because characters such as the dot in a path have their own
            // meaning in a pattern. The group captures the 14 digits for the time check below.
            const QRegularExpression pattern(
                "^" + QRegularExpression::escape(OutFolder() + names[row]) + "_(\\d{14})\\.ts$");
            const QRegularExpressionMatch match = pattern.match(output);
            QVERIFY2(match.hasMatch(), qPrintable(output));
            const QDateTime stamp = QDateTime::fromString(match.captured(1), "yyyyMMddHHmmss");
            // The lower bound is cut to the whole second, like the stamp. For a start at
            // 10:00:05.700, before is 10:00:04.700 and is cut to 10:00:04.000, so a stamp of
            // 10:00:05 lies inside.
            QVERIFY(stamp >= before.addMSecs(-before.time().msec()) && stamp <= after);
            // The cell shows the file name alone, while the record keeps the full path.
            QCOMPARE(table->item(row, FileCvtTableWidget::COL_OUTPUT)->text(), GetFileName(output));
            QVERIFY(QFileInfo(output).size() > 0);
        }
        QCOMPARE(table->GetStateWidget(1)->GetStateText(), GetLanguageText("FMT_ConvertError"));
    }

    void namesTheOutputAfterTheSource_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("name");
        // Guards against looking for the extension in the whole path: cutting /a.b/clip at its
        // last dot would lose the file name and leave /a.
        QTest::newRow("dotted folder, no extension")
            << "a.b/"
            << "clip" << int(FORMAT_TS) << "a.b/clip_20180102030405.ts";
        QTest::newRow("extension replaced")
            << "out/"
            << "cam1.mp4" << int(FORMAT_AVI) << "out/cam1_20180102030405.avi";
        // Only the last suffix is replaced, so cam.1.ps keeps its first dot and becomes cam.1
        // before the stamp is added.
        QTest::newRow("two dots") << "out/"
                                  << "cam.1.ps" << int(FORMAT_MP4)
                                  << "out/cam.1_20180102030405.mp4";
    }

    // The output is the source's name without its extension, the start time and the target's
    // extension, in the row's output folder.
    void namesTheOutputAfterTheSource()
    {
        QFETCH(QString, folder);
        QFETCH(QString, source);
        QFETCH(int, format);
        QFETCH(QString, name);
        const QString base = m_out->path() + "/";
        QVERIFY(QDir().mkpath(base + folder));
        // The same clip is copied under each tested name, so the extension says nothing about the
        // content. The row must still convert to the end.
        QVERIFY(QFile::copy(Fixture("converter/clip_h264_aac.mp4"), base + folder + source));
        FileCvtTableWidget table;
        QVERIFY(table.Init());
        // A fixed clock makes the whole name predictable: 2 January 2018, 03:04:05 gives
        // 20180102030405.
        table.Queue()->SetClock([] { return QDateTime(QDate(2018, 1, 2), QTime(3, 4, 5)); });
        ITEM_INFO item = MakeItem(base + folder + source, base + folder);
        // Set before AddItem, which is handed the record; the output's extension follows this
        // format and not the source's.
        item.stDstPara.nFormat = format;
        table.AddItem(item);
        QCOMPARE(table.item(0, FileCvtTableWidget::COL_OUTPUT)->text(), base + folder);
        QSignalSpy finished(&table, &FileCvtTableWidget::SigFileCvtFinished);
        table.Queue()->StartAll();
        // Checked with no wait in between: StartAll starts the first row, and so names its output,
        // before it returns.
        QCOMPARE(table.item(0, FileCvtTableWidget::COL_OUTPUT)->text(), GetFileName(name));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kConvertTimeoutMs);
        QCOMPARE(QString::fromUtf8(table.GetRowItem(0).szDstPath), base + name);
        QCOMPARE(table.GetRowItem(0).nState, int32_t(FILE_TASK_FINISHED));
    }

    void anOutputNameThatDoesNotFitFailsTheRow()
    {
        FileCvtTableWidget table;
        QVERIFY(table.Init());
        // The folder and name fit their 256-byte field; with the start time they would not.
        const QString folder = "/nowhere/" + QString(115, QChar(0x00E9)) + "/";
        // The folder takes 9 + 115 * 2 + 1 = 240 bytes, as each é is two bytes in UTF-8. With
        // clip.ts that is 247, which fits with its ending zero. The underscore and 14 digits add
        // 15 more, giving 262, which does not.
        ITEM_INFO item = MakeItem(folder + "clip.mp4", folder);
        table.AddItem(item);
        const QByteArray kept = QByteArray(item.szDstPath);
        QCOMPARE(kept, (folder + "clip.ts").toUtf8());
        table.Queue()->StartAll();
        // Read straight after StartAll: the row fails while the queue is starting it, without a
        // turn of the event loop.
        const ITEM_INFO failed = table.GetRowItem(0);
        QCOMPARE(failed.nState, int32_t(FILE_TASK_CONVERT_ERROR));
        // The record keeps the earlier name whole; a name cut to fit would point at some other
        // file.
        QCOMPARE(QByteArray(failed.szDstPath), kept);
        // The error state does not tell why a row failed, so the reason is looked for in the
        // cell's tool tip.
        const QString tip = table.GetStateWidget(0)->toolTip();
        QVERIFY2(tip.contains(GetLanguageText("FMT_ErrOutputNotWritable")), qPrintable(tip));
    }

    void onlyEncryptedRowsFinishAtOnce()
    {
        FileCvtTableWidget table;
        QVERIFY(table.Init());
        // The last argument marks the record as encrypted with no key given yet, which the state
        // cell shows as soon as the row is added.
        ITEM_INFO item = MakeItem(Fixture("recording_h264_enc.rec"), OutFolder(), 1);
        table.AddItem(item);
        QCOMPARE(table.GetStateWidget(0)->GetState(), int32_t(FILE_TASK_ENCRYPTED));
        QSignalSpy finished(&table, &FileCvtTableWidget::SigFileCvtFinished);
        table.Queue()->StartAll();
        // No wait here: with no row able to run, the queue sends its finished signal from inside
        // StartAll and is no longer running when the call returns.
        QCOMPARE(finished.count(), 1);
        QVERIFY(!table.Queue()->IsRunning());
        // The row was passed over, not failed. It stays waiting, so a key can still let it run.
        QCOMPARE(table.GetRowItem(0).nState, int32_t(FILE_TASK_WAITING));
        QCOMPARE(table.GetStateWidget(0)->GetState(), int32_t(FILE_TASK_WAITING));
    }

    void encryptedRowConvertsOnceItsKeyIsGiven()
    {
        FileCvtTableWidget table;
        QVERIFY(table.Init());
        ITEM_INFO encrypted = MakeItem(Fixture("recording_h264_enc.rec"), OutFolder(), 1);
        ITEM_INFO clear = MakeItem(Fixture("converter/clip_h264_alaw.mkv"), OutFolder());
        table.AddItem(encrypted);
        table.AddItem(clear);
        QSignalSpy finished(&table, &FileCvtTableWidget::SigFileCvtFinished);
        table.Queue()->StartAll();
        // The run counts as finished although row 0 still waits, because a row without its key
        // does not hold the queue open.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kConvertTimeoutMs);
        // The row below ran; the encrypted one above was passed over and still waits.
        QCOMPARE(table.GetRowItem(1).nState, int32_t(FILE_TASK_FINISHED));
        QCOMPARE(table.GetRowItem(0).nState, int32_t(FILE_TASK_WAITING));
        // Stopping works after the run has ended too: it takes the waiting row back to not
        // started, and its cell goes back to the encrypted text.
        table.Queue()->StopAll();
        QCOMPARE(table.GetRowItem(0).nState, int32_t(FILE_TASK_NOT_STARTED));
        QCOMPARE(table.GetStateWidget(0)->GetStateText(), GetLanguageText("FMT_FileEncrypt"));

        // A key goes only to encrypted rows that can still run: the finished clear row keeps its.
        table.selectAll();
        // Both rows are selected, so the call itself has to leave out the clear, finished one.
        table.SetSelectedItemsSecretKey(filetaskkit::FixtureKey().constData());
        const ITEM_INFO keyed = table.GetRowItem(0);
        // The flag goes from 1, encrypted without a key, to 2, encrypted with one. The clear row's
        // flag stays 0.
        QCOMPARE(keyed.nEncryptFlag, int32_t(2));
        QCOMPARE(QByteArray(keyed.szSecretKey), QByteArray("fixture-key-0123"));
        QCOMPARE(table.GetStateWidget(0)->GetStateText(), GetLanguageText("FMT_FileDecoded"));
        QCOMPARE(table.GetRowItem(1).nEncryptFlag, int32_t(0));
        QCOMPARE(table.GetRowItem(1).nState, int32_t(FILE_TASK_FINISHED));

        table.Queue()->StartAll();
        // The spy has counted since before the first run, so the second run brings it to 2.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, kConvertTimeoutMs);
        const ITEM_INFO done = table.GetRowItem(0);
        QCOMPARE(done.nState, int32_t(FILE_TASK_FINISHED));
        QVERIFY(QFileInfo(QString::fromUtf8(done.szDstPath)).size() > 0);
    }

    void keyGivenWhileTheQueueRunsJoinsIt()
    {
        FileCvtTableWidget table;
        QVERIFY(table.Init());
        ITEM_INFO encrypted = MakeItem(Fixture("recording_h264_enc.rec"), OutFolder(), 1);
        ITEM_INFO longer = filetaskkit::MakeSlowItem(OutFolder());
        table.AddItem(encrypted);
        table.AddItem(longer);
        QSignalSpy finished(&table, &FileCvtTableWidget::SigFileCvtFinished);
        table.Queue()->StartAll();
        // Waits until row 1 is really under way, so that the key arrives in the middle of a run
        // and not before the queue has passed row 0 over.
        QTRY_VERIFY_WITH_TIMEOUT(ShowsProgress(table, 1), kConvertTimeoutMs);
        table.selectRow(0);
        table.SetSelectedItemsSecretKey(filetaskkit::FixtureKey().constData());
        // The row is waiting in the running queue at once, with no second StartAll.
        QCOMPARE(table.GetRowItem(0).nState, int32_t(FILE_TASK_WAITING));
        std::vector<int> order;
        QTRY_VERIFY_WITH_TIMEOUT(AllFinal(table, order), kConvertTimeoutMs);
        // The row given its key runs after the one that was converting.
        QVERIFY(OutputWrittenNs(table, 1) > 0);
        // Row 1 wrote last before row 0 did, against table order: the queue came back for the row
        // above after the current one ended.
        QVERIFY(OutputWrittenNs(table, 1) <= OutputWrittenNs(table, 0));
        QCOMPARE(table.GetRowItem(0).nState, int32_t(FILE_TASK_FINISHED));
        // One signal for both rows shows that the late row joined the same run and did not begin
        // another.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    }

    // The runner adds no thread of its own beside the conversion layer's: a paused conversion
    // has as many threads beside it as the same one started on the layer directly. With its tick
    // held off for a day, the queue still moves from task to task as each one ends: on the
    // layer's end event alone.
    void theNextTaskStartsOnTheEndEventAndNothingPolls()
    {
        // The layer is started directly below, without a table or queue, so the folder for its
        // output is made here first.
        QVERIFY(QDir().mkpath(OutFolder()));
        const ITEM_INFO slow = filetaskkit::MakeSlowItem(OutFolder());
        MEDIA_INFO target;
        // Zeroed first, so that fields not set below do not hold leftover memory.
        std::memset(&target, 0, sizeof(target));
        target.dwSysFormat = 3;
        target.dwHasVideo = 1;
        target.dwVideoCodec = 0x100;
        target.dwHasAudio = 1;
        target.dwAudioCodec = 0x7110;
        // Size and sample rate come from the slow item's own target, so the direct conversion
        // resembles the one the runner makes from the same record.
        target.wVideoWidth = static_cast<uint16_t>(slow.stDstPara.nWidth);
        target.wVideoHeight = static_cast<uint16_t>(slow.stDstPara.nHeight);
        target.wAudioChannels = 1;
        target.wBitsPerSample = 16;
        target.dwSampleRate = slow.stDstPara.nSampleRate;
        TVX_HANDLE handle = TVX_CreateHandle();
        // The baseline: the threads the layer itself adds for one paused conversion. The handle is
        // destroyed only after the helper has stopped the conversion.
        const int layer = ThreadsOfAPausedConversion(
            [&] {
                return TVX_SetTargetMediaInfo(handle, &target) == 0 &&
                       TVX_Start(handle, slow.szSrcPath,
                                 (OutFolder() + QStringLiteral("layer.ts")).toUtf8().constData()) ==
                           0;
            },
            [&] { TVX_Pause(handle, 1); }, [&] { TVX_Stop(handle); });
        TVX_DestroyHandle(handle);
        // Turns away the -1 of a failed start, which would otherwise equal a runner that failed to
        // start as well.
        QVERIFY(layer > 0);
        FileConvertProcess runner;
        ITEM_INFO item = slow;
        // A separate output name keeps the runner from writing over the file of the direct
        // conversion.
        CopyRecordText(item.szDstPath, sizeof(item.szDstPath),
                       (OutFolder() + QStringLiteral("runner.ts")).toUtf8());
        const int ofRunner = ThreadsOfAPausedConversion([&] { return runner.StartConvert(item); },
                                                        [&] { runner.PauseConvert(true); },
                                                        [&] { runner.StopConvert(); });
        QCOMPARE(ofRunner, layer);

        auto table = NewTable(
            {Fixture("converter/clip_h264_alaw.mkv"), Fixture("converter/clip_h264_aac.mp4")});
        QVERIFY(table != nullptr);
        QSignalSpy finished(table.get(), &FileCvtTableWidget::SigFileCvtFinished);
        table->Queue()->StartAll();
        // The timer is found by its object name, so renaming it in the queue breaks this test. It
        // must be active already, which shows that the queue does have a tick to hold off.
        auto* tick = table->findChild<QTimer*>(QStringLiteral("FileQueueTick"));
        QVERIFY(tick != nullptr && tick->isActive());
        // Restarting replaces the interval: 24 * 3600 * 1000 = 86400000 ms, which fits an int and
        // lies far beyond the test's timeouts.
        tick->start(24 * 3600 * 1000);
        QTRY_VERIFY_WITH_TIMEOUT(IsFinal(table->GetRowItem(0).nState), kConvertTimeoutMs);
        // The first task's end started the second in the same turn, or nothing will before the
        // tick a day away.
        QVERIFY(table->Queue()->IsConverting(1) || IsFinal(table->GetRowItem(1).nState));
        std::vector<int> order;
        QTRY_VERIFY_WITH_TIMEOUT(AllFinal(*table, order), kConvertTimeoutMs);
        QCOMPARE(order, (std::vector<int>{0, 1}));
        QCOMPARE(table->GetRowItem(1).nState, int32_t(FILE_TASK_FINISHED));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    }

    void pausesStopsAndRunsAgain()
    {
        auto table = NewTable({kSlow});
        QVERIFY(table != nullptr);
        table->Queue()->StartAll();
        QTRY_VERIFY_WITH_TIMEOUT(ShowsProgress(*table, 0), kConvertTimeoutMs);
        // Pause, resume and pause again, so that StopAll below meets a conversion that is held and
        // not one that is running.
        table->Queue()->TogglePause();
        QVERIFY(table->Queue()->IsPaused());
        table->Queue()->TogglePause();
        QVERIFY(!table->Queue()->IsPaused());
        table->Queue()->TogglePause();
        table->Queue()->StopAll();
        QVERIFY(!table->Queue()->IsRunning());
        // The row starts anew next time; until then it shows that it was stopped.
        QCOMPARE(table->GetRowItem(0).nState, int32_t(FILE_TASK_NOT_STARTED));
        QCOMPARE(table->GetStateWidget(0)->GetState(), int32_t(FILE_TASK_MANUALLY_STOPPED));
        // Starting again clears the pause and converts the row to the end.
        QSignalSpy finished(table.get(), &FileCvtTableWidget::SigFileCvtFinished);
        // The spy was made after the stop, so it counts this run alone.
        table->Queue()->StartAll();
        QVERIFY(!table->Queue()->IsPaused());
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kConvertTimeoutMs);
        QCOMPARE(table->GetRowItem(0).nState, int32_t(FILE_TASK_FINISHED));
        QCOMPARE(table->GetStateWidget(0)->GetStateText(), GetLanguageText("FMT_Finished"));
    }

    void movingTheConvertingRowKeepsItsProgress()
    {
        auto table = NewTable({kSlow, Fixture("converter/clip_h264_alaw.mkv"),
                               Fixture("converter/clip_h264_aac.mp4")});
        QVERIFY(table != nullptr);
        // The move acts on the current row, so each move below first sets the current cell.
        table->setCurrentCell(0, 0);
        table->MoveItemUp();  // the top row cannot go higher
        QCOMPARE(SourceName(*table, 0), QString("clip_long.mkv"));
        table->Queue()->StartAll();
        // The row is moved in mid-conversion, when the queue's idea of the running row has to move
        // with it.
        QTRY_VERIFY_WITH_TIMEOUT(ShowsProgress(*table, 0), kConvertTimeoutMs);
        table->setCurrentCell(0, 0);
        table->MoveItemDown();
        // The current row follows the moved task, so another move would act on the same task. The
        // table now reads alaw, long, aac.
        QCOMPARE(table->currentRow(), 1);
        QCOMPARE(SourceName(*table, 0), QString("clip_h264_alaw.mkv"));
        QCOMPARE(SourceName(*table, 1), QString("clip_long.mkv"));
        // The state cell has travelled with its row; the row that moved up does not show as
        // converting.
        QCOMPARE(table->GetStateWidget(1)->GetState(), int32_t(FILE_TASK_CONVERTING));
        std::vector<int> order;
        QTRY_VERIFY_WITH_TIMEOUT(AllFinal(*table, order), kConvertTimeoutMs);
        // The moved row goes on and ends first, then the rows below it in table order.
        const long long moved = OutputWrittenNs(*table, 1);
        QVERIFY(moved > 0);
        // Written in the order of rows 1, 0, 2: the running task first, then the search for the
        // next one starts from the top of the table.
        QVERIFY(moved <= OutputWrittenNs(*table, 0));
        QVERIFY(OutputWrittenNs(*table, 0) <= OutputWrittenNs(*table, 2));
        for (int row = 0; row < 3; ++row) {
            const ITEM_INFO item = table->GetRowItem(row);
            QCOMPARE(item.nState, int32_t(FILE_TASK_FINISHED));
            QCOMPARE(table->item(row, 0)->text(), QString::fromUtf8(item.szSrcName));
            // Each output must start with its own source's name, such as clip_long for
            // clip_long.mkv. A result written to the wrong row after the move would fail here.
            QVERIFY(QString::fromUtf8(item.szDstPath)
                        .startsWith(OutFolder() + GetFileName(item.szSrcName).section('.', 0, 0)));
        }
        table->setCurrentCell(2, 0);
        table->MoveItemDown();  // the last row cannot go lower
        QCOMPARE(SourceName(*table, 2), QString("clip_h264_aac.mp4"));
    }

    void removesFinishedRows()
    {
        // The sources need not exist, because the queue is not started.
        auto table =
            NewTable({"/nowhere/a.mp4", "/nowhere/b.mp4", "/nowhere/c.mp4", "/nowhere/d.mp4"});
        QVERIFY(table != nullptr);
        // UpdateCurrentItem writes to the current row, so it is chosen first. Rows 1 and 3 are
        // marked because removing row 1 shifts row 3 to 2: a removal that ignored the shift would
        // take the wrong row or miss one.
        for (int row : {1, 3}) {
            table->setCurrentCell(row, 0);
            ITEM_INFO item = table->GetRowItem(row);
            item.nState = FILE_TASK_FINISHED;
            table->UpdateCurrentItem(item);
        }
        // No answer is prepared, so this kind of cleaning must not open a box.
        QVERIFY(table->CleanItems(FileCvtTableWidget::CLEAN_FINISHED));
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(SourceName(*table, 0), QString("a.mp4"));
        QCOMPARE(SourceName(*table, 1), QString("c.mp4"));
        std::vector<ITEM_INFO> all;
        table->GetAllItems(&all);
        QCOMPARE(all.size(), size_t(2));
    }

    // A finished row above the converting one goes: the conversion goes on in its row, one
    // higher, and its end lands there, not on the row that took its place.
    void removingARowAboveTheConvertingOneKeepsItsRow()
    {
        auto table = NewTable({"/nowhere/a.mp4", kSlow, Fixture("converter/clip_h264_alaw.mkv")});
        QVERIFY(table != nullptr);
        table->setCurrentCell(0, 0);
        ITEM_INFO done = table->GetRowItem(0);
        done.nState = FILE_TASK_FINISHED;
        table->UpdateCurrentItem(done);
        // Row 0 is already marked finished, so the queue begins with the slow row 1.
        table->Queue()->StartAll();
        QTRY_VERIFY_WITH_TIMEOUT(ShowsProgress(*table, 1), kConvertTimeoutMs);
        QVERIFY(table->CleanItems(FileCvtTableWidget::CLEAN_FINISHED));
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(SourceName(*table, 0), QString("clip_long.mkv"));
        // The queue's running row has changed from 1 to 0 along with the table.
        QVERIFY(table->Queue()->IsConverting(0));
        // Progress must now arrive in row 0. Reports still sent to row 1 would show on the clip
        // that is waiting there.
        QTRY_VERIFY_WITH_TIMEOUT(ShowsProgress(*table, 0), kConvertTimeoutMs);
        std::vector<int> order;
        QTRY_VERIFY_WITH_TIMEOUT(AllFinal(*table, order), kConvertTimeoutMs);
        QCOMPARE(order, (std::vector<int>{0, 1}));
        for (int row = 0; row < 2; ++row) {
            const ITEM_INFO item = table->GetRowItem(row);
            QCOMPARE(item.nState, int32_t(FILE_TASK_FINISHED));
            QVERIFY(QString::fromUtf8(item.szDstPath)
                        .startsWith(OutFolder() + GetFileName(item.szSrcName).section('.', 0, 0)));
        }
    }

    void clearingAllAsksWhileTheQueueRuns()
    {
        auto table = NewTable({kSlow, "/nowhere/b.mp4"});
        QVERIFY(table != nullptr);
        table->Queue()->StartAll();
        QVERIFY(table->Queue()->IsRunning());
        // The answer is prepared first, as CleanItems blocks while its box is open.
        AnswerNextBox(false);
        // Cancelling returns false and leaves both the rows and the running queue as they were.
        QVERIFY(!table->CleanItems(FileCvtTableWidget::CLEAN_ALL));
        QCOMPARE(table->rowCount(), 2);
        QVERIFY(table->Queue()->IsRunning());
        AnswerNextBox(true);
        // Agreeing stops the queue as well as emptying the table, so no conversion is left without
        // a row.
        QVERIFY(table->CleanItems(FileCvtTableWidget::CLEAN_ALL));
        QCOMPARE(table->rowCount(), 0);
        QVERIFY(!table->Queue()->IsRunning());
        // A bare number as the kind, on a table that is empty by now, is still reported as done.
        QVERIFY(table->CleanItems(7));
    }

    void deletingTheConvertingRowMovesOn()
    {
        auto table = NewTable({kSlow, Fixture("converter/clip_h264_alaw.mkv")});
        QVERIFY(table != nullptr);
        QSignalSpy deleted(table.get(), &FileCvtTableWidget::SigDeleteConvertingFile);
        table->Queue()->StartAll();
        QTRY_VERIFY_WITH_TIMEOUT(ShowsProgress(*table, 0), kConvertTimeoutMs);
        table->setCurrentCell(0, 0);
        AnswerNextBox(false);
        // A cancelled deletion sends no signal: the count below is 1 after both attempts.
        QVERIFY(!table->CleanItems(FileCvtTableWidget::CLEAN_CURRENT));
        QCOMPARE(table->rowCount(), 2);
        AnswerNextBox(true);
        QVERIFY(table->CleanItems(FileCvtTableWidget::CLEAN_CURRENT));
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(SourceName(*table, 0), QString("clip_h264_alaw.mkv"));
        // The clip that was row 1 is now row 0 and runs to its end without a new StartAll.
        QTRY_COMPARE_WITH_TIMEOUT(table->GetRowItem(0).nState, int32_t(FILE_TASK_FINISHED),
                                  kConvertTimeoutMs);
    }

    void loadsBatchesInOrder()
    {
        FileCvtTableWidget table;
        QVERIFY(table.Init());
        // An empty batch must not leave the table in the loading state, which no added row would
        // then end.
        table.LoadItems({});
        QVERIFY(!table.IsLoading());
        QCOMPARE(table.rowCount(), 0);

        std::vector<ITEM_INFO> first;
        std::vector<ITEM_INFO> second;
        for (const char* name : {"/nowhere/1.mp4", "/nowhere/2.mp4", "/nowhere/3.mp4"}) {
            first.push_back(MakeItem(name, "/out/"));
        }
        for (const char* name : {"/nowhere/4.mp4", "/nowhere/5.mp4"}) {
            second.push_back(MakeItem(name, "/out/"));
        }
        table.LoadItems(first);
        // Still loading when the call returns: the rows are added over later turns of the event
        // loop.
        QVERIFY(table.IsLoading());
        // A batch given during a load follows it and counts as pending meanwhile.
        table.LoadItems(second);
        // The sum holds however many rows the load has added so far: 3 from the first batch and 2
        // from the second, each either in the table or pending.
        QCOMPARE(table.rowCount() + table.GetPendingItemCount(), 5);
        QTRY_VERIFY_WITH_TIMEOUT(!table.IsLoading(), 30000);
        QCOMPARE(table.GetPendingItemCount(), 0);
        QCOMPARE(table.rowCount(), 5);
        // The number in each name is its row plus one, so a second batch mixed into the first
        // would show.
        for (int row = 0; row < 5; ++row) {
            QCOMPARE(SourceName(table, row), QString("%1.mp4").arg(row + 1));
        }
        QCOMPARE(table.currentRow(), 0);
    }

    void rowLookFollowsTheState_data()
    {
        // The states are bare codes here, so a change in their numbering shows up as a failure.
        // The selector is the object name the state's label must have; two states may share one
        // and still differ in text or colour, as 5 and 7 do.
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("textKey");
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QColor>("rowColor");
        QTest::newRow("not started") << 0 << "FMT_NoStart"
                                     << "NONSTART_STATE" << QColor(79, 63, 63);
        QTest::newRow("waiting") << 1 << "FMT_Waitting"
                                 << "WAITTING_STATE" << QColor(141, 141, 141);
        QTest::newRow("manual stop") << 2 << "FMT_ManualStop"
                                     << "MANUSTOP_STATE" << QColor(255, 138, 0);
        QTest::newRow("finished") << 3 << "FMT_Finished"
                                  << "FINISHED_STATE" << QColor(78, 165, 8);
        QTest::newRow("error") << 4 << "FMT_ConvertError"
                               << "F_CONERROR_STATE" << QColor(214, 48, 48);
        QTest::newRow("parameters") << 5 << "FMT_ParaError"
                                    << "SETERROR_STATE" << QColor(141, 64, 228);
        QTest::newRow("encrypted") << 7 << "FMT_FileEncrypt"
                                   << "SETERROR_STATE" << QColor(214, 48, 48);
        QTest::newRow("decrypted") << 8 << "FMT_FileDecoded"
                                   << "NONSTART_STATE" << QColor(79, 63, 63);
    }

    void rowLookFollowsTheState()
    {
        QFETCH(int, state);
        QFETCH(QString, textKey);
        QFETCH(QString, selector);
        QFETCH(QColor, rowColor);
        auto table = NewTable({"/nowhere/a.mp4"});
        QVERIFY(table != nullptr);
        table->SetRowState(0, state);
        FileCvtStateWidget* cell = table->GetStateWidget(0);
        QCOMPARE(cell->GetState(), state);
        QCOMPARE(cell->GetStateText(), GetLanguageText(textKey));
        // Without this, a key missing from the language table could pass the comparison above with
        // two empty texts.
        QVERIFY(!cell->GetStateText().isEmpty());
        QVERIFY(cell->findChild<QLabel*>(selector) != nullptr);
        // The colour is set on the text items of the row, apart from the look of the state cell.
        for (int column : {0, 1, 3}) {
            QCOMPARE(table->item(0, column)->foreground().color(), rowColor);
        }
        // A code above 8 changes nothing.
        table->SetRowState(0, 9);
        QCOMPARE(cell->GetState(), state);
        QCOMPARE(table->item(0, 0)->foreground().color(), rowColor);
    }

    void translatesHeadersAndStates()
    {
        auto table = NewTable({"/nowhere/a.mp4", "/nowhere/b.mp4"});
        QVERIFY(table != nullptr);
        table->SetRowState(0, FILE_TASK_CONVERT_ERROR);
        // Setting progress is enough to turn row 1 into a converting row; no conversion runs.
        table->GetStateWidget(1)->SetProgress(40);
        LoadLanguageXml_zh_chs(":/Quintar/LanguageXML/Language_zh_chs.xml");
        SetCurrentLanguage(0);
        // Choosing a language does not by itself change texts already shown; the table is asked to
        // write them again.
        table->ReTranslateUI();
        const QString header = table->horizontalHeaderItem(0)->text();
        const QString state = table->GetStateWidget(0)->GetStateText();
        // English is put back before the comparisons, because a failing one leaves the function at
        // once and the later tests would run in the wrong language.
        SetCurrentLanguage(LANGUAGE_ENGLISH);
        QCOMPARE(header, QString::fromUtf8("源文件"));
        QCOMPARE(state, QString::fromUtf8("转换错误。"));
        // The converting row keeps its bar.
        QCOMPARE(table->GetStateWidget(1)->GetState(), int32_t(FILE_TASK_CONVERTING));
        QCOMPARE(table->GetStateWidget(1)->GetProgress(), 40);
    }

    void onlyUnconvertedOrFinishedRowsAreEdited()
    {
        auto table = NewTable({"/nowhere/a.mp4", "/nowhere/b.mp4", "/nowhere/c.mp4"});
        QVERIFY(table != nullptr);
        // One row for each case: not started, failed and finished.
        const int32_t states[] = {FILE_TASK_NOT_STARTED, FILE_TASK_CONVERT_ERROR,
                                  FILE_TASK_FINISHED};
        for (int row = 0; row < 3; ++row) {
            table->setCurrentCell(row, 0);
            ITEM_INFO item = table->GetRowItem(row);
            item.nState = states[row];
            table->UpdateCurrentItem(item);
        }
        ITEM_INFO item{};
        // The loop left the finished row 2 current, which the next check shows can be edited, so
        // the null pointer alone is the reason for the refusal.
        QVERIFY(!table->GetCurrentItemForModify(nullptr));
        table->setCurrentCell(2, 0);
        QVERIFY(table->GetCurrentItemForModify(&item));
        QCOMPARE(QString::fromUtf8(item.szSrcName), QString("c.mp4"));
        table->setCurrentCell(1, 0);
        // Refusing the failed row opens a box, and without a prepared answer the call would wait
        // for one.
        AnswerNextBox(true);
        QVERIFY(!table->GetCurrentItemForModify(&item));
    }

    void rightClickAsksForTheMenu()
    {
        auto table = NewTable({"/nowhere/a.mp4"});
        QVERIFY(table != nullptr);
        // Gives the table a definite size, so that the first cell has a place inside the viewport
        // to click on.
        table->resize(600, 200);
        QSignalSpy menu(table.get(), &FileCvtTableWidget::SigShowFileTableRightMenu);
        // The rectangle is in viewport coordinates, which is why the presses below go to the
        // viewport and not to the table.
        const QPoint cell = table->visualItemRect(table->item(0, 0)).center();
        QTest::mousePress(table->viewport(), Qt::LeftButton, {}, cell);
        QCOMPARE(menu.count(), 0);
        QTest::mousePress(table->viewport(), Qt::RightButton, {}, cell);
        QCOMPARE(menu.count(), 1);
        QCOMPARE(table->currentRow(), 0);
    }

    void progressShowsTheBarAndTranslatesBack()
    {
        FileCvtStateWidget cell;
        QVERIFY(cell.Init());
        cell.SetState(FILE_TASK_WAITING);
        // Progress alone switches the cell from waiting to converting and brings up the bar.
        cell.SetProgress(99);
        QCOMPARE(cell.GetState(), int32_t(FILE_TASK_CONVERTING));
        QCOMPARE(cell.GetProgress(), 99);
        auto* bar = cell.findChild<QProgressBar*>("ProgressBar");
        QVERIFY(bar != nullptr);
        QCOMPARE(bar->value(), 99);
        // Asks isHidden and not isVisible: the cell is not shown on screen, so isVisible would be
        // false in either case.
        QVERIFY(!bar->isHidden());
        cell.SetState(FILE_TASK_FINISHED);
        QVERIFY(bar->isHidden());
        QCOMPARE(cell.GetStateText(), GetLanguageText("FMT_Finished"));
    }

    // The percentage must read wherever it falls: over the dark fill, over the groove, across
    // both, and on a selected row.
    void percentageReadsOnEveryPartOfTheBar_data()
    {
        QTest::addColumn<int>("percent");
        for (const int percent : {0, 30, 50, 70, 100}) {
            // The format doubles the percent sign to print one, so the data rows are named 0 %, 30
            // % and so on.
            QTest::addRow("%d %%", percent) << percent;
        }
    }

    void percentageReadsOnEveryPartOfTheBar()
    {
        QFETCH(int, percent);
        // The skin's fill: the dark blue of the default skin.
        QImage fill(100, 10, QImage::Format_RGB32);
        // The grey value of this blue is (5 * 11 + 52 * 16 + 70 * 5) / 32 = 38. Black text on it
        // differs by 38 and white text by 217, with the limit of 100 below in between.
        fill.fill(QColor(5, 52, 70));
        QByteArray png;
        QBuffer buffer(&png);
        // Saving opens the buffer for writing itself, and the PNG bytes end up in the array.
        QVERIFY(fill.save(&buffer, "PNG"));
        m_skin->WriteFile(QStringLiteral("skins/0/images/converter/list_progress_bar_act.png"),
                          png);
        FileCvtStateWidget cell;
        QVERIFY(cell.Init());
        cell.resize(150, 30);
        cell.SetProgress(percent);
        auto* bar = cell.findChild<QProgressBar*>("ProgressBar");
        QVERIFY(bar != nullptr);
        // A fixed size keeps the amount of text and fill the same, whatever the cell's layout
        // would give the bar.
        bar->resize(120, 18);
        const QImage withText = bar->grab().toImage();
        const QString format = bar->format();
        // An empty format draws the bar without its text. Nothing else changes between the two
        // pictures, so the pixels that differ are the text.
        bar->setFormat(QString());
        const QImage without = bar->grab().toImage();
        bar->setFormat(format);
        QCOMPARE(withText.size(), without.size());
        // The pixels the text changed, and how far each one's lightness is from the bar beneath.
        QList<int> contrasts;
        for (int y = 0; y < withText.height(); ++y) {
            for (int x = 0; x < withText.width(); ++x) {
                const int text = qGray(withText.pixel(x, y));
                const int beneath = qGray(without.pixel(x, y));
                // Equal pixels lie outside the text and would pull the contrast down if they were
                // counted.
                if (text != beneath) {
                    contrasts << std::abs(text - beneath);
                }
            }
        }
        // Shows that text was drawn at all, and keeps the index below from reaching into an empty
        // list.
        QVERIFY2(contrasts.size() > 20, "no percentage was drawn");
        // The strokes' cores (the upper quarter; the rest is smoothed edges): black on the dark
        // fill differs by about 40 of 255, readable text by well over 100.
        std::sort(contrasts.begin(), contrasts.end());
        // With 80 changed pixels this is index 60 of the sorted list, so the 20 strongest are at
        // or above the value taken.
        const int core = contrasts.at(contrasts.size() * 3 / 4);
        QVERIFY2(core >= 100, qPrintable(QStringLiteral("contrast %1").arg(core)));
    }
};

// Provides a main with a QApplication, which the widgets need. The moc file is included after it
// because the class with Q_OBJECT is declared in this source and not in a header.
QTEST_MAIN(FileCvtTableTest)
#include "FileCvtTableTest.moc"
