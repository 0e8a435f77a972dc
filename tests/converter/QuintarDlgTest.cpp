// The converter's main window over the real task tables and conversion layers: the command
// states per tab and row count, the start button's states, deleting selected rows, the output
// format command, batch import of files and converting them end to end, what the rows show of
// same-named sources and their outputs, a stopped task's part through the task's next run, the
// part a source cut short leaves and where it says the source ends, the media panel's name,
// length and bit rates, and exit and clearing the list during a conversion.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <QAction>
#include <QByteArray>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include "ConvertUtils.h"
#include "ElidedLabel.h"
#include "FileCvtStateWidget.h"
#include "FileCvtTableWidget.h"
#include "FileTaskKit.h"
#include "FileTaskQueue.h"
#include "LanguageTables.h"
#include "LeftOverParts.h"
#include "MainWindowKit.h"
#include "MessageBoxCatcher.h"
#include "PreviewProbeAdapter.h"
#include "QuintarDlg.h"
#include "StreamCvtTableWidget.h"
#include "TerminationSignal.h"

using filetaskkit::Fixture;
using filetaskkit::MakeItem;
using filetaskkit::MakeSlowItem;

namespace {

constexpr int kImportTimeoutMs = 120000;
constexpr int kConvertTimeoutMs = 600000;

bool Enabled(const QuintarDlg& dlg, const char* name)
{
    const auto* widget = dlg.findChild<QWidget*>(QString::fromLatin1(name));
    return widget != nullptr && widget->isEnabled();
}

QStringList SourceNames(const FileCvtTableWidget& table)
{
    QStringList names;
    for (int row = 0; row < table.rowCount(); ++row) {
        names << QString::fromUtf8(table.GetRowItem(row).szSrcName);
    }
    return names;
}

// A copy of `source` at `path` whose second track (the sound) claims in its media header to last
// 160 of its ticks: what a damaged header makes of a sound track's length. False when the header
// is not where a version-0 media header keeps its length.
bool WriteWithSoundLengthCut(const QString& source, const QString& path)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        return false;
    }
    QByteArray bytes = in.readAll();
    const int video = bytes.indexOf("mdhd");
    const int sound = video < 0 ? -1 : bytes.indexOf("mdhd", video + 4);
    // Box type, version and flags, creation and change times, time scale, then the length.
    const int length = sound + 4 + 4 + 8 + 4;
    if (sound < 0 || bytes.at(sound + 4) != 0 || length + 4 > bytes.size()) {
        return false;
    }
    bytes.replace(length, 4, QByteArray::fromHex("000000a0"));
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

bool AllRowsIn(const FileCvtTableWidget& table, int32_t state)
{
    for (int row = 0; row < table.rowCount(); ++row) {
        if (table.GetRowItem(row).nState != state) {
            return false;
        }
    }
    return table.rowCount() > 0;
}

// The Clear button's entry that clears the whole file list; null without one.
QAction* ClearAllAction(const QuintarDlg& dlg)
{
    auto* clean = dlg.findChild<QPushButton*>(QStringLiteral("BtnCleanFile"));
    if (clean == nullptr || clean->menu() == nullptr) {
        return nullptr;
    }
    for (QAction* action : clean->menu()->actions()) {
        if (action->text() == GetLanguageText(QStringLiteral("FMT_CleanAll"))) {
            return action;
        }
    }
    return nullptr;
}

// An output being written carries a temporary name beside its own until its conversion ends.
qint64 WrittenBytes(const QString& folder, const QString& extension = QStringLiteral("mp4"))
{
    qint64 bytes = 0;
    for (const QFileInfo& info : QDir(folder).entryInfoList(
             {"*." + extension, "*." + extension + ".part-*"}, QDir::Files)) {
        bytes += info.size();
    }
    return bytes;
}

// The output of a finished or stopped row as its table shows it.
QString OutputShown(const FileCvtTableWidget& table, int row)
{
    return table.item(row, FileCvtTableWidget::COL_OUTPUT)->text();
}

// Whether the playback layer opens `path` and reads a length from it.
bool Plays(const QString& path)
{
    PreviewProbeAdapter probe;
    return probe.OpenFile(path) && probe.GetFileTime() >= 1;
}

// A file's length in milliseconds as ffprobe reads it from its container; -1 when it cannot.
int64_t LengthMs(const QString& path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path});
    if (!probe.waitForFinished(kImportTimeoutMs)) {
        return -1;
    }
    bool read = false;
    const double seconds = probe.readAllStandardOutput().trimmed().toDouble(&read);
    return read ? qRound64(seconds * 1000) : -1;
}

}  // namespace

class QuintarDlgTest : public MainWindowTest {
    Q_OBJECT

private slots:
    void startsOnTheFileTabWithTheOutputPanelReset()
    {
        QCOMPARE(m_dlg->CurrentTab(), int(QuintarDlg::TAB_FILE));
        QCOMPARE(m_dlg->findChild<QStackedWidget*>()->currentWidget(),
                 static_cast<QWidget*>(m_dlg->FileTable()));
        QCOMPARE(m_dlg->OutFormatCombo()->count(), QuintarDlg::kOutputFormatCount);
        QCOMPARE(m_dlg->OutFormatCombo()->itemText(3), QStringLiteral("MP4"));
        QVERIFY(!m_dlg->OutFormatCombo()->isEnabled());
        QCOMPARE(m_dlg->StartButton()->text(), QStringLiteral("Start"));
        QCOMPARE(m_dlg->windowTitle(), GetLanguageText("FMT_Quintar"));
        QVERIFY(!m_dlg->windowTitle().isEmpty());
        const int* mp4 = m_dlg->FormatAudioDefaults(3);
        QCOMPARE((std::vector<int>(mp4, mp4 + 5)), (std::vector<int>{3, 3, 1, 8000, 16000}));
        const int* ps = m_dlg->FormatAudioDefaults(0);
        QCOMPARE((std::vector<int>(ps, ps + 5)), (std::vector<int>{0, 3, 2, 8000, 64000}));
    }

    void commandStatesFollowTabRowsAndCurrentRow_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("up");
        QTest::addColumn<bool>("down");
        QTest::addColumn<bool>("others");
        QTest::newRow("empty") << 0 << -1 << false << false << false;
        QTest::newRow("single row") << 1 << 0 << false << false << true;
        QTest::newRow("first of three") << 3 << 0 << false << true << true;
        QTest::newRow("middle of three") << 3 << 1 << true << true << true;
        QTest::newRow("last of three") << 3 << 2 << true << false << true;
    }
    void commandStatesFollowTabRowsAndCurrentRow()
    {
        QFETCH(int, rows);
        QFETCH(int, current);
        QFETCH(bool, up);
        QFETCH(bool, down);
        QFETCH(bool, others);
        QStringList sources;
        for (int i = 0; i < rows; ++i) {
            sources << Fixture("converter/clip_h264_aac.mp4");
        }
        AddRows(sources);
        if (current >= 0) {
            m_dlg->FileTable()->setCurrentCell(current, 0);
        }
        QCOMPARE(Enabled(*m_dlg, "BtnUpItem"), up);
        QCOMPARE(Enabled(*m_dlg, "BtnDownItem"), down);
        for (const char* name : {"BtnModifyItem", "BtnDeleteItem", "BtnCleanFile"}) {
            QCOMPARE(Enabled(*m_dlg, name), others);
        }
        QVERIFY(Enabled(*m_dlg, "BtnAddFile"));
        QVERIFY(m_dlg->findChild<QWidget*>("BtnUpItem")->isVisibleTo(m_dlg.get()));

        // The stream tab has no rows: its commands are off whatever the file tab holds.
        Click("BtnRealStream");
        QCOMPARE(m_dlg->CurrentTab(), int(QuintarDlg::TAB_STREAM));
        QVERIFY(!m_dlg->findChild<QWidget*>("BtnUpItem")->isVisibleTo(m_dlg.get()));
        QVERIFY(m_dlg->findChild<QWidget*>("BtnAddStream")->isVisibleTo(m_dlg.get()));
        for (const char* name : {"BtnModifyItem", "BtnDeleteItem", "BtnCleanStream"}) {
            QVERIFY(!Enabled(*m_dlg, name));
        }
        Click("BtnLocalFile");
        QCOMPARE(m_dlg->CurrentTab(), int(QuintarDlg::TAB_FILE));
        QCOMPARE(Enabled(*m_dlg, "BtnDeleteItem"), others);
    }

    void startButtonRunsPausesResumesAndStops()
    {
        m_dlg->OnBtnStartClicked();
        QCOMPARE(m_dlg->FileQueueState(), int(QuintarDlg::QUEUE_IDLE));

        ITEM_INFO slow = MakeSlowItem(OutFolder());
        m_dlg->FileTable()->AddItem(slow);
        const QString start = GetLanguageText("FMT_Start");
        const QString pause = GetLanguageText("FMT_Pause");
        struct Step {
            int state;
            QString text;
        };
        const Step steps[] = {{QuintarDlg::QUEUE_RUNNING, pause},
                              {QuintarDlg::QUEUE_PAUSED, start},
                              {QuintarDlg::QUEUE_RUNNING, pause}};
        for (const Step& step : steps) {
            m_dlg->StartButton()->click();
            QCOMPARE(m_dlg->FileQueueState(), step.state);
            QCOMPARE(m_dlg->StartButton()->text(), step.text);
        }
        Click("BtnStop");
        QCOMPARE(m_dlg->FileQueueState(), int(QuintarDlg::QUEUE_IDLE));
        QCOMPARE(m_dlg->StartButton()->text(), start);
        QVERIFY(!m_dlg->FileTable()->Queue()->IsRunning());
    }

    void queueEndingOnTheStreamTabResetsTheStartButton()
    {
        AddRows({Fixture("converter/clip_h264_aac.mp4")});
        m_dlg->StartButton()->click();
        Click("BtnRealStream");
        QTRY_COMPARE_WITH_TIMEOUT(m_dlg->FileQueueState(), int(QuintarDlg::QUEUE_IDLE),
                                  kConvertTimeoutMs);
        QCOMPARE(m_dlg->StartButton()->text(), GetLanguageText("FMT_Start"));
    }

    void countdownEndsTheStreamConversionOrIsDisarmedByTheFileTab()
    {
        auto* check = m_dlg->findChild<QCheckBox*>("CheckConvertTime");
        auto* spin = m_dlg->findChild<QTimeEdit*>("SpinConvertTime");
        QVERIFY(check != nullptr && spin != nullptr);
        QVERIFY(!check->isEnabled());

        // Armed on the stream tab, then the file tab is shown: disarmed, time left as it was.
        Click("BtnRealStream");
        check->setEnabled(true);
        spin->setTime(QTime(0, 0, 30));
        check->click();
        QVERIFY(check->isChecked());
        QVERIFY(!spin->isEnabled());
        Click("BtnLocalFile");
        QVERIFY(!check->isChecked());
        QVERIFY(spin->isEnabled());

        // Armed at two seconds: it counts down to zero and then stops the stream conversion.
        Click("BtnRealStream");
        check->setEnabled(true);
        spin->setTime(QTime(0, 0, 2));
        check->click();
        QTRY_COMPARE_WITH_TIMEOUT(spin->time(), QTime(0, 0, 0), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!check->isEnabled(), 20000);
        QVERIFY(!check->isChecked());
        QVERIFY(spin->isEnabled());
        QCOMPARE(m_dlg->StreamState(), 0);
    }

    void deletingRowsTwoFiveAndSevenRemovesExactlyThose()
    {
        // Nine rows told apart by their sources' names.
        for (int i = 0; i < 9; ++i) {
            ITEM_INFO item = MakeItem(Fixture("converter/clip_h264_aac.mp4"), OutFolder());
            const QByteArray name = QStringLiteral("row%1.mp4").arg(i).toUtf8();
            CopyRecordText(item.szSrcName, sizeof(item.szSrcName), name);
            m_dlg->FileTable()->AddItem(item);
        }
        QItemSelectionModel* selection = m_dlg->FileTable()->selectionModel();
        selection->clearSelection();
        for (int row : {2, 5, 7}) {
            selection->select(m_dlg->FileTable()->model()->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        Click("BtnDeleteItem");
        QCOMPARE(
            SourceNames(*m_dlg->FileTable()),
            (QStringList{"row0.mp4", "row1.mp4", "row3.mp4", "row4.mp4", "row6.mp4", "row8.mp4"}));
    }

    void longSummaryValuesStayInsideTheOutputPanel()
    {
        // Unknown values in English make the four summary columns wider than the panel.
        const QStringList texts = {"Video Encoding:Unknown", "Resolution:Unknown",
                                   "Video Bitrate:Unknown",  "Frame Rate:Unknown",
                                   "Audio Encoding:G711A",   "Sampling Rate:Unknown",
                                   "Audio Bitrate:Unknown"};
        QList<ElidedLabel*> grid;
        for (ElidedLabel* label : m_dlg->findChildren<ElidedLabel*>()) {
            if (label->objectName().startsWith(QStringLiteral("ParaRow")))
                grid << label;
        }
        QCOMPARE(grid.size(), texts.size());
        for (int i = 0; i < grid.size(); ++i)
            grid[i]->setText(texts[i]);
        const auto* divide = m_dlg->findChild<QWidget*>(QStringLiteral("LabelDivide"));
        QVERIFY(divide != nullptr);
        const int panelRight = divide->mapTo(m_dlg.get(), QPoint(0, 0)).x();
        const auto right = [this](const QWidget* w) {
            return w->mapTo(m_dlg.get(), QPoint(w->width(), 0)).x();
        };
        QTRY_VERIFY_WITH_TIMEOUT(right(grid[3]) <= panelRight, 10000);
        for (int i = 0; i < grid.size(); ++i) {
            const ElidedLabel* label = grid[i];
            QCOMPARE(label->text(), texts[i]);
            QVERIFY2(right(label) <= panelRight, qPrintable(texts[i]));
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->ShownText()) <=
                         label->contentsRect().width(),
                     qPrintable(label->ShownText()));
        }
        // Neighbours do not overlap: each column starts where the one before ends.
        for (int i = 1; i < 4; ++i)
            QVERIFY(grid[i]->geometry().left() >= grid[i - 1]->geometry().right());
    }

    void pickingAFormatAppliesItsPresetToTheSelectedTask()
    {
        AddRows({Fixture("converter/clip_h264_aac.mp4")});
        ITEM_INFO before = m_dlg->FileTable()->GetRowItem(0);
        m_dlg->FileTable()->setCurrentCell(0, 0);
        QVERIFY(m_dlg->OutFormatCombo()->isEnabled());
        QCOMPARE(m_dlg->OutFormatCombo()->currentIndex(), int(before.stDstPara.nFormat));
        m_dlg->OutFormatCombo()->setCurrentIndex(3);
        const ITEM_INFO after = m_dlg->FileTable()->GetRowItem(0);
        QCOMPARE(after.stDstPara.nFormat, 3);
        QCOMPARE(after.stDstPara.nVideoType, int(VIDEO_INDEX_H264));
        QCOMPARE(after.stDstPara.nAudioType, int(AUDIO_INDEX_AAC));
        QCOMPARE(after.stDstPara.nSampleRate, 8000);
        QCOMPARE(after.stDstPara.nAudioBitRate, 16000);
        QCOMPARE(after.stDstPara.nWidth, before.stDstPara.nWidth);
        QCOMPARE(after.nState, int(FILE_TASK_NOT_STARTED));
        QCOMPARE(QByteArray(after.szDstPath), QByteArray(before.szDstPath));
    }

    void importedFilesConvertToMp4AndPsAndPlay()
    {
        // A missing file and a source the engine does not take are skipped.
        m_dlg->AddFiles({Fixture("converter/clip_h264_aac.mp4"), m_dir->filePath("missing.mp4"),
                         Fixture("converter/clip_h264_alaw.mkv"), Fixture("h264.ts")});
        QTRY_COMPARE_WITH_TIMEOUT(m_dlg->FileTable()->rowCount(), 2, kImportTimeoutMs);
        const int formats[] = {3, 0};
        for (int row = 0; row < 2; ++row) {
            m_dlg->FileTable()->setCurrentCell(row, 0);
            m_dlg->OutFormatCombo()->setCurrentIndex(formats[row]);
        }
        m_dlg->StartButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(AllRowsIn(*m_dlg->FileTable(), FILE_TASK_FINISHED),
                                 kConvertTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_dlg->FileQueueState(), int(QuintarDlg::QUEUE_IDLE), 10000);
        const char* const extensions[] = {".mp4", ".ps"};
        for (int row = 0; row < 2; ++row) {
            const QString output = QString::fromUtf8(m_dlg->FileTable()->GetRowItem(row).szDstPath);
            QVERIFY2(output.endsWith(extensions[row]), qPrintable(output));
            QVERIFY2(Plays(output), qPrintable(output));
        }
    }

    void exitDuringAConversionAsksAndLeavesAPlayableFile()
    {
        ITEM_INFO slow = MakeSlowItem(OutFolder());
        slow.stDstPara.nFormat = 3;
        slow.stDstPara.nAudioType = AUDIO_INDEX_AAC;
        slow.stDstPara.nAudioBitRate = 16000;
        m_dlg->FileTable()->AddItem(slow);
        m_dlg->show();
        m_dlg->StartButton()->click();
        QVERIFY(m_dlg->FileTable()->Queue()->IsRunning());
        QTRY_VERIFY_WITH_TIMEOUT(WrittenBytes(m_dir->path()) > 64 * 1024, kImportTimeoutMs);
        {
            devicetest::MessageBoxCatcher refuse(false);
            m_dlg->close();
            QVERIFY(m_dlg->isVisible());
            QCOMPARE(refuse.Texts(), QStringList{QuintarDlg::kExitConvertingText});
        }
        devicetest::MessageBoxCatcher confirm(true);
        m_dlg->close();
        QVERIFY(!m_dlg->isVisible());
        QVERIFY(!m_dlg->FileTable()->Queue()->IsRunning());
        QDir out(m_dir->path());
        const QStringList written = out.entryList({"*.mp4"}, QDir::Files);
        QCOMPARE(written.size(), 1);
        QVERIFY(out.entryList({"*.part-*"}, QDir::Files).isEmpty());
        QVERIFY2(Plays(out.filePath(written.first())), qPrintable(written.first()));
    }

    // SIGTERM ends the program as the user's exit does, without asking: the conversion under way
    // is stopped and finalised, and no temporary output is left behind.
    void sigtermStopsAndExitsAsTheUserDoes()
    {
        TerminationSignal termination;
        QVERIFY(termination.Installed());
        QObject::connect(&termination, &TerminationSignal::SigTerminated, m_dlg.get(),
                         &QuintarDlg::OnTerminated);
        ITEM_INFO slow = MakeSlowItem(OutFolder());
        slow.stDstPara.nFormat = 3;
        m_dlg->FileTable()->AddItem(slow);
        m_dlg->StartButton()->click();
        QVERIFY(m_dlg->FileTable()->Queue()->IsRunning());
        QTRY_VERIFY_WITH_TIMEOUT(WrittenBytes(m_dir->path()) > 64 * 1024, kImportTimeoutMs);
        // The output being written is held by its conversion, never taken for a left-over.
        QDir out(m_dir->path());
        QCOMPARE(out.entryList({"*.part-*"}, QDir::Files).size(), 1);
        QCOMPARE(FindLeftOverParts(m_dir->path()), QStringList());
        devicetest::MessageBoxCatcher boxes(false);
        QCOMPARE(::kill(::getpid(), SIGTERM), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!m_dlg->isVisible(), kImportTimeoutMs);
        QVERIFY(boxes.Texts().isEmpty());
        QVERIFY(!m_dlg->FileTable()->Queue()->IsRunning());
        QCOMPARE(m_dlg->FileTable()->GetStateWidget(0)->GetState(),
                 int(FILE_TASK_MANUALLY_STOPPED));
        QCOMPARE(out.entryList({"*.part-*", "*.part"}, QDir::Files), QStringList());
        const QStringList kept = out.entryList({"*_part.mp4"}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QVERIFY2(Plays(out.filePath(kept.first())), qPrintable(kept.first()));
    }

    // What a killed run left in the output folder (a temporary output nothing plays and the
    // empty claim of its name) is told at the next start and removed when the user agrees; an
    // output another conversion still writes or has just made, and other files, are never touched.
    void leftOversOfAKilledRunAreOfferedForRemovalAtStart_data()
    {
        QTest::addColumn<bool>("agree");
        QTest::newRow("removed") << true;
        QTest::newRow("kept") << false;
    }

    void leftOversOfAKilledRunAreOfferedForRemovalAtStart()
    {
        QFETCH(bool, agree);
        CloseWindow();
        QTemporaryDir folder;
        const QString left = folder.filePath("cam_20180510140309.mp4.part-0123abcd");
        const QString claim = folder.filePath("cam_20180510140309.mp4.part");
        const QString written = folder.filePath("cam_20180510150000.mp4.part-89abcdef");
        const QString other = folder.filePath("notes.part-of-it");
        // Just made by a conversion starting beside the window, and not yet locked.
        const QString born = folder.filePath("cam_20180510160000.mp4.part-fedcba98");
        for (const QString& path : {left, claim, written, other, born}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(path == claim || path == born ? "" : "ftyp but never finished");
        }
        // Held as the conversion layer holds the output it writes.
        const int held = ::open(QFile::encodeName(written).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(held >= 0);
        QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
        devicetest::MessageBoxCatcher boxes(agree);
        QVERIFY(OpenWindow(folder.path()));
        m_dlg->show();
        QTRY_COMPARE_WITH_TIMEOUT(boxes.Texts().size(), 1, kImportTimeoutMs);
        ::close(held);
        const QString text = boxes.Texts().first();
        QCOMPARE(text, GetLanguageText("FMT_LeftOverParts")
                           .arg(1)
                           .arg(QDir::toNativeSeparators(folder.path())));
        QCOMPARE(QFile::exists(left), !agree);
        QCOMPARE(QFile::exists(claim), !agree);
        QVERIFY(QFile::exists(written));
        QVERIFY(QFile::exists(other));
        QVERIFY(QFile::exists(born));
    }

    // leaves (its part and the empty claim beside the name) never passes for a finished output.
    // Once stopped, the output is there and nothing else is.
    void aConversionUnderWayLeavesNothingUnderItsOutputName()
    {
        ITEM_INFO slow = MakeSlowItem(OutFolder());
        slow.stDstPara.nFormat = 3;  // MP4
        m_dlg->FileTable()->AddItem(slow);
        m_dlg->show();
        m_dlg->StartButton()->click();
        QVERIFY(m_dlg->FileTable()->Queue()->IsRunning());
        QTRY_VERIFY_WITH_TIMEOUT(WrittenBytes(m_dir->path()) > 64 * 1024, kImportTimeoutMs);
        const QString output = OutputShown(*m_dlg->FileTable(), 0);
        QVERIFY2(output.endsWith(QStringLiteral(".mp4")), qPrintable(output));
        QDir out(m_dir->path());
        QCOMPARE(out.entryList({"*.mp4"}, QDir::Files), QStringList());
        QVERIFY(!out.entryList({"*.mp4.part-*"}, QDir::Files).isEmpty());
        Click("BtnStop");
        QVERIFY(!m_dlg->FileTable()->Queue()->IsRunning());
        const QStringList left = out.entryList({"*.mp4*"}, QDir::Files);
        QVERIFY2(left.size() == 1 && left.first().endsWith(QStringLiteral(".mp4")),
                 qPrintable(left.join(QLatin1Char(' '))));
    }

    // Tasks started in the same second with one output name each get a name of their own, and
    // a file that holds that name already is never written.
    void tasksOfOneNameInOneSecondKeepEveryOutput_data()
    {
        QTest::addColumn<QStringList>("sources");  // under the temporary folder
        QTest::addColumn<QList<int>>("formats");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("one name in two folders, to MP4")
            << QStringList{"ch01/cam.mp4", "ch02/cam.mp4"} << QList<int>{FORMAT_MP4, FORMAT_MP4}
            << QStringList{"cam_20180510140309.mp4", "cam_20180510140309_1.mp4"};
        QTest::newRow("TOV and MP4 of one source")
            << QStringList{"ch01/cam.mp4", "ch01/cam.mp4"} << QList<int>{FORMAT_TOV, FORMAT_MP4}
            << QStringList{"cam_20180510140309.mp4", "cam_20180510140309_1.mp4"};
        QTest::newRow("four PS of one clip, the first name taken")
            << QStringList{"ch01/cam.mp4", "ch01/cam.mp4", "ch01/cam.mp4", "ch01/cam.mp4"}
            << QList<int>{FORMAT_PS, FORMAT_PS, FORMAT_PS, FORMAT_PS}
            << QStringList{"cam_20180510140309_1.ps", "cam_20180510140309_2.ps",
                           "cam_20180510140309_3.ps", "cam_20180510140309_4.ps"};
    }
    void tasksOfOneNameInOneSecondKeepEveryOutput()
    {
        QFETCH(QStringList, sources);
        QFETCH(QList<int>, formats);
        QFETCH(QStringList, names);
        const QString out = OutFolder() + QStringLiteral("out/");
        QVERIFY(QDir().mkpath(out));
        // A file of the user's under the first PS name.
        const QString taken = out + QStringLiteral("cam_20180510140309.ps");
        QFile user(taken);
        QVERIFY(user.open(QIODevice::WriteOnly) && user.write("mine") == 4);
        user.close();
        m_dlg->FileTable()->Queue()->SetClock(
            [] { return QDateTime(QDate(2018, 5, 10), QTime(14, 3, 9)); });
        for (int i = 0; i < sources.size(); ++i) {
            const QString source = OutFolder() + sources[i];
            QDir().mkpath(GetFileDir(source));
            QFile::copy(Fixture("converter/clip_h264_aac.mp4"), source);
            ITEM_INFO item = MakeItem(source, out);
            item.stDstPara.nFormat = formats[i];
            m_dlg->FileTable()->AddItem(item);
        }
        m_dlg->StartButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(AllRowsIn(*m_dlg->FileTable(), FILE_TASK_FINISHED),
                                 kConvertTimeoutMs);
        for (int row = 0; row < names.size(); ++row) {
            const QString output = out + names[row];
            QCOMPARE(QString::fromUtf8(m_dlg->FileTable()->GetRowItem(row).szDstPath), output);
            QVERIFY2(QFileInfo(output).size() > 1024, qPrintable(output));
        }
        QFile kept(taken);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("mine"));
        QCOMPARE(QDir(out).entryList(QDir::Files).size(), names.size() + 1);
    }

    // Two sources of one name from different folders: each row tells its folder, and the output
    // column names each row's own output, the counter of the second one included.
    void sameNamedSourcesShowTheirFoldersAndTheirOutputsCounters()
    {
        const QStringList sources{OutFolder() + "ch01/clip.mp4", OutFolder() + "ch02/clip.mp4"};
        for (const QString& source : sources) {
            QVERIFY(QDir().mkpath(GetFileDir(source)));
            QVERIFY(QFile::copy(Fixture("converter/clip_h264_aac.mp4"), source));
        }
        m_dlg->FileTable()->Queue()->SetClock(
            [] { return QDateTime(QDate(2018, 5, 10), QTime(14, 3, 9)); });
        m_dlg->AddFiles(sources);
        QTRY_COMPARE_WITH_TIMEOUT(m_dlg->FileTable()->rowCount(), 2, kImportTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m_dlg->FileTable()->IsLoading(), kImportTimeoutMs);
        const FileCvtTableWidget& table = *m_dlg->FileTable();
        for (int row = 0; row < 2; ++row) {
            QCOMPARE(table.item(row, FileCvtTableWidget::COL_SOURCE)->text(), QString("clip.mp4"));
            QCOMPARE(table.item(row, FileCvtTableWidget::COL_SOURCE)->toolTip(), sources[row]);
        }
        m_dlg->StartButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(AllRowsIn(table, FILE_TASK_FINISHED), kConvertTimeoutMs);
        const QString extension =
            "." + QFileInfo(QString::fromUtf8(table.GetRowItem(0).szDstPath)).suffix();
        const QStringList names{"clip_20180510140309" + extension,
                                "clip_20180510140309_1" + extension};
        for (int row = 0; row < 2; ++row) {
            const QTableWidgetItem* output = table.item(row, FileCvtTableWidget::COL_OUTPUT);
            QCOMPARE(output->text(), names[row]);
            QCOMPARE(output->toolTip(), QString::fromUtf8(table.GetRowItem(row).szDstPath));
            QVERIFY2(QFileInfo(output->toolTip()).size() > 1024, qPrintable(output->toolTip()));
        }
    }

    // The next task starts when the running one ends, not when the progress tick comes round.
    void theQueueMovesOnWhenATaskEndsWithoutItsTick()
    {
        AddRows({Fixture("converter/clip_h264_alaw.mkv"), Fixture("converter/clip_h264_alaw.mkv"),
                 Fixture("converter/clip_h264_alaw.mkv")});
        m_dlg->StartButton()->click();
        auto* tick = m_dlg->FileTable()->findChild<QTimer*>(QStringLiteral("FileQueueTick"));
        QVERIFY(tick != nullptr && tick->isActive());
        tick->start(24 * 3600 * 1000);
        QTRY_VERIFY_WITH_TIMEOUT(AllRowsIn(*m_dlg->FileTable(), FILE_TASK_FINISHED),
                                 kConvertTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_dlg->FileQueueState(), int(QuintarDlg::QUEUE_IDLE), 10000);
    }

    // Stop keeps what was converted under a name that says it is a part, and the row says so.
    // Started again, the row converts into a new name of its own and still names the part, which
    // nothing overwrites.
    void aStoppedPartKeepsItsPartNameThroughTheNextRun()
    {
        // Each start a second after the one before.
        int starts = 0;
        m_dlg->FileTable()->Queue()->SetClock(
            [&starts] { return QDateTime(QDate(2018, 5, 10), QTime(14, 3, 9)).addSecs(starts++); });
        ITEM_INFO slow = MakeSlowItem(OutFolder());
        m_dlg->FileTable()->AddItem(slow);
        m_dlg->StartButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(WrittenBytes(m_dir->path(), "ts") > 64 * 1024, kImportTimeoutMs);
        Click("BtnStop");
        const FileCvtTableWidget& table = *m_dlg->FileTable();
        QCOMPARE(table.GetStateWidget(0)->GetState(), int(FILE_TASK_MANUALLY_STOPPED));
        QCOMPARE(table.GetRowItem(0).nState, int(FILE_TASK_NOT_STARTED));
        const QString partName = QStringLiteral("clip_long_20180510140309_part.ts");
        const QStringList outputs{QStringLiteral("clip_long*")};
        QCOMPARE(QDir(m_dir->path()).entryList(outputs, QDir::Files), QStringList{partName});
        const QString part = OutFolder() + partName;
        const qint64 partSize = QFileInfo(part).size();
        QVERIFY(partSize > 64 * 1024);
        QCOMPARE(OutputShown(table, 0), partName);
        const QString tip = table.GetStateWidget(0)->toolTip();
        QVERIFY2(tip.contains(part), qPrintable(tip));
        auto* status = m_dlg->findChild<QLabel*>(QStringLiteral("LabelStatus"));
        QCOMPARE(status->text(), QString::fromUtf8(slow.szSrcName) + QStringLiteral(": ") + tip);

        m_dlg->StartButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(table.GetRowItem(0).nState, int(FILE_TASK_FINISHED),
                                  kConvertTimeoutMs);
        const QString output = OutFolder() + QStringLiteral("clip_long_20180510140310.ts");
        QCOMPARE(QString::fromUtf8(table.GetRowItem(0).szDstPath), output);
        QVERIFY2(Plays(output), qPrintable(output));
        QStringList files = QDir(m_dir->path()).entryList(outputs, QDir::Files);
        files.sort();
        QCOMPARE(files, (QStringList{partName, GetFileName(output)}));
        QCOMPARE(QFileInfo(part).size(), partSize);
        QCOMPARE(OutputShown(table, 0), GetFileName(output));
        const QString outputTip = table.item(0, FileCvtTableWidget::COL_OUTPUT)->toolTip();
        QCOMPARE(outputTip, output + QLatin1Char('\n') + GetLanguageText("FMT_PartKept").arg(part));
    }

    // Clear while a task converts asks about the list's rows, not the files; confirmed, the rows
    // go and what was converted stays on disk.
    void clearingAConvertingListAsksAboutTheRowsAndKeepsTheFiles()
    {
        ITEM_INFO slow = MakeSlowItem(OutFolder());
        m_dlg->FileTable()->AddItem(slow);
        m_dlg->StartButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(WrittenBytes(m_dir->path(), "ts") > 64 * 1024, kImportTimeoutMs);
        QAction* clear = ClearAllAction(*m_dlg);
        QVERIFY(clear != nullptr);
        {
            devicetest::MessageBoxCatcher cancel(false);
            clear->trigger();
            QCOMPARE(cancel.Texts(), QStringList{QStringLiteral(
                                         "Some files are being converted. Clear all the "
                                         "tasks from the list? The files on disk are kept.")});
        }
        QCOMPARE(m_dlg->FileTable()->rowCount(), 1);
        QVERIFY(m_dlg->FileTable()->Queue()->IsRunning());
        devicetest::MessageBoxCatcher confirm(true);
        clear->trigger();
        QCOMPARE(m_dlg->FileTable()->rowCount(), 0);
        QVERIFY(!m_dlg->FileTable()->Queue()->IsRunning());
        const QFileInfoList kept =
            QDir(m_dir->path()).entryInfoList({QStringLiteral("*.ts")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QVERIFY(kept.first().size() > 64 * 1024);
    }

    // Delete on the converting row asks about the list's row, not the file on disk; confirmed, the
    // row goes and the part converted so far stays on disk and plays.
    void deletingAConvertingRowAsksAboutTheRowAndKeepsThePart()
    {
        ITEM_INFO slow = MakeSlowItem(OutFolder());
        m_dlg->FileTable()->AddItem(slow);
        m_dlg->FileTable()->setCurrentCell(0, 0);
        m_dlg->StartButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(WrittenBytes(m_dir->path(), "ts") > 64 * 1024, kImportTimeoutMs);
        {
            devicetest::MessageBoxCatcher cancel(false);
            Click("BtnDeleteItem");
            QCOMPARE(cancel.Texts(), QStringList{QStringLiteral(
                                         "The file is being converted. Remove it from the "
                                         "list? The part converted so far is kept on disk.")});
        }
        QCOMPARE(m_dlg->FileTable()->rowCount(), 1);
        QVERIFY(m_dlg->FileTable()->Queue()->IsRunning());
        devicetest::MessageBoxCatcher confirm(true);
        Click("BtnDeleteItem");
        QCOMPARE(m_dlg->FileTable()->rowCount(), 0);
        const QFileInfoList kept =
            QDir(m_dir->path()).entryInfoList({QStringLiteral("*.ts")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QVERIFY(kept.first().size() > 64 * 1024);
        QVERIFY2(Plays(kept.first().filePath()), qPrintable(kept.first().filePath()));
    }

    // A source cut short while it converts does not end as done, and its row gives the size it
    // was cut to.
    void aSourceCutWhileConvertingSaysItEndedEarlyWithItsSize()
    {
        const QString source = m_dir->filePath(QStringLiteral("cut.mkv"));
        QVERIFY(QFile::copy(Fixture("converter/clip_long.mkv"), source));
        ITEM_INFO slow = MakeItem(source, OutFolder());
        slow.stDstPara.nWidth = 1920;
        slow.stDstPara.nHeight = 1080;
        m_dlg->FileTable()->AddItem(slow);
        m_dlg->StartButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(WrittenBytes(m_dir->path(), "ts") > 64 * 1024, kImportTimeoutMs);
        QFile cut(source);
        QVERIFY(cut.resize(cut.size() / 3));
        QTRY_COMPARE_WITH_TIMEOUT(m_dlg->FileTable()->GetRowItem(0).nState,
                                  int(FILE_TASK_CONVERT_ERROR), kConvertTimeoutMs);
        const QString tip = m_dlg->FileTable()->GetStateWidget(0)->toolTip();
        QVERIFY2(tip.contains(GetLanguageText(QStringLiteral("FMT_ErrSourceEndedEarly"))),
                 qPrintable(tip));
        QCOMPARE(m_dlg->FileTable()->item(0, FileCvtTableWidget::COL_SIZE)->text(),
                 FormatFileSize(cut.size()));
        QCOMPARE(qint64(m_dlg->FileTable()->GetRowItem(0).llFileSize), cut.size());
    }

    // A row that failed before anything was converted names no output file, and its report
    // leaves the status line with the rows.
    void aFailedRowNamesNoFileAndItsReportGoesWithTheRows()
    {
        AddRows({Fixture("converter/clip_headonly.mp4")});
        m_dlg->StartButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_dlg->FileTable()->GetRowItem(0).nState,
                                  int(FILE_TASK_CONVERT_ERROR), kConvertTimeoutMs);
        const QString shown = OutputShown(*m_dlg->FileTable(), 0);
        QCOMPARE(shown, OutFolder());
        QCOMPARE(QString::fromUtf8(m_dlg->FileTable()->GetRowItem(0).szDstPath),
                 OutFolder() + QStringLiteral("clip_headonly.ts"));
        QVERIFY(QDir(m_dir->path()).entryList({"*.ts", "*.part-*"}, QDir::Files).isEmpty());
        auto* status = m_dlg->findChild<QLabel*>(QStringLiteral("LabelStatus"));
        QVERIFY(!status->text().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(m_dlg->FileQueueState(), int(QuintarDlg::QUEUE_IDLE), 10000);
        QAction* clear = ClearAllAction(*m_dlg);
        QVERIFY(clear != nullptr);
        clear->trigger();
        QCOMPARE(m_dlg->FileTable()->rowCount(), 0);
        QVERIFY2(status->text().isEmpty(), qPrintable(status->text()));
    }

    // A source cut short (an MP4 whose second half is missing, a transport stream cut inside a
    // picture, which no index tells) fails part-way and keeps what it converted under a part's
    // name, as Stop does; the row, its tip and the status line say the source is cut short, where
    // it ends (the length of the part kept, to the second) and where its part is kept.
    void aSourceCutShortKeepsItsPartAndSaysWhereItEnds_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("MP4 cut at its middle") << QStringLiteral("clip_truncated.mp4");
        QTest::newRow("TS cut at 60 %") << QStringLiteral("clip_cut60.ts");
    }

    void aSourceCutShortKeepsItsPartAndSaysWhereItEnds()
    {
        QFETCH(QString, source);
        m_dlg->FileTable()->Queue()->SetClock(
            [] { return QDateTime(QDate(2018, 5, 10), QTime(14, 3, 9)); });
        m_dlg->AddFiles({Fixture(qPrintable("converter/" + source))});
        QTRY_COMPARE_WITH_TIMEOUT(m_dlg->FileTable()->rowCount(), 1, kImportTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m_dlg->FileTable()->IsLoading(), kImportTimeoutMs);
        const int64_t declaredMs = m_dlg->FileTable()->GetRowItem(0).llDurationMs;
        m_dlg->StartButton()->click();
        const FileCvtTableWidget& table = *m_dlg->FileTable();
        QTRY_COMPARE_WITH_TIMEOUT(table.GetRowItem(0).nState, int(FILE_TASK_CONVERT_ERROR),
                                  kConvertTimeoutMs);
        QCOMPARE(table.GetStateWidget(0)->GetState(), int(FILE_TASK_CONVERT_ERROR));
        const QString part = QString::fromUtf8(table.GetRowItem(0).szDstPath);
        const QString partName = GetFileName(part);
        const QString stem = RemoveFileExtension(source);
        QCOMPARE(part, OutFolder() + partName);
        QCOMPARE(RemoveFileExtension(partName), stem + QStringLiteral("_20180510140309_part"));
        QCOMPARE(QDir(m_dir->path()).entryList({stem + '*'}, QDir::Files), QStringList{partName});
        QCOMPARE(OutputShown(table, 0), partName);
        QVERIFY2(Plays(part), qPrintable(part));
        const QString tip = table.GetStateWidget(0)->toolTip();
        const int64_t keptMs = LengthMs(part);
        QVERIFY2(keptMs > 500, qPrintable(part));
        const QString endsAt =
            GetLanguageText(QStringLiteral("FMT_ErrSourceEndsAt"))
                .arg(FormatDuration((keptMs + 500) / 1000 * 1000),
                     FormatDuration((declaredMs + 500) / 1000 * 1000));
        QVERIFY2(tip.contains(endsAt), qPrintable(tip + " / " + endsAt));
        QVERIFY2(tip.contains(GetLanguageText(QStringLiteral("FMT_PartKept")).arg(part)),
                 qPrintable(tip));
        auto* status = m_dlg->findChild<QLabel*>(QStringLiteral("LabelStatus"));
        QCOMPARE(status->text(), source + QStringLiteral(": ") + tip);
    }

    // An output the disk stops taking part-way (a file size limit stands in for a full disk)
    // fails with the system's own cause in the row's tip and the status line, not a guess.
    void anOutputThatCannotBeWrittenTellsTheSystemsCause()
    {
        m_dlg->AddFiles({Fixture("converter/clip_h264_aac.mp4")});
        QTRY_COMPARE_WITH_TIMEOUT(m_dlg->FileTable()->rowCount(), 1, kImportTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m_dlg->FileTable()->IsLoading(), kImportTimeoutMs);
        rlimit before{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = before;
        limited.rlim_cur = 16 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        m_dlg->StartButton()->click();
        const FileCvtTableWidget& table = *m_dlg->FileTable();
        const bool failed =
            QTest::qWaitFor([&] { return table.GetRowItem(0).nState == FILE_TASK_CONVERT_ERROR; },
                            kConvertTimeoutMs);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &before), 0);
        QVERIFY(failed);
        const QString tip = table.GetStateWidget(0)->toolTip();
        const QString told = GetLanguageText("FMT_ConvertError") + ' ' +
                             GetLanguageText("FMT_ErrWrite") + ' ' +
                             GetLanguageText("FMT_Cause").arg("File too large");
        QVERIFY2(tip.startsWith(told), qPrintable(tip));
        QVERIFY2(!tip.contains("disk", Qt::CaseInsensitive), qPrintable(tip));
        const QString status = m_dlg->findChild<QLabel*>(QStringLiteral("LabelStatus"))->text();
        QVERIFY2(status.contains(told), qPrintable(status));
    }

    // A file with a damaged picture is taken and converts past that picture to the end, but is
    // never told as finished: the row says the source is damaged, and where its part is kept.
    void aDamagedSourceConvertsPastItsDamageAndSaysSo()
    {
        m_dlg->AddFiles({Fixture("converter/clip_damaged.mp4")});
        QTRY_COMPARE_WITH_TIMEOUT(m_dlg->FileTable()->rowCount(), 1, kImportTimeoutMs);
        QCOMPARE(m_dlg->FileTable()->GetStateWidget(0)->GetState(), int(FILE_TASK_NOT_STARTED));
        QTRY_VERIFY_WITH_TIMEOUT(!m_dlg->FileTable()->IsLoading(), kImportTimeoutMs);
        const int64_t declaredMs = m_dlg->FileTable()->GetRowItem(0).llDurationMs;
        m_dlg->StartButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->FileTable()->GetRowItem(0).nState != FILE_TASK_WAITING,
                                 kConvertTimeoutMs);
        const FileCvtStateWidget* cell = m_dlg->FileTable()->GetStateWidget(0);
        QVERIFY2(cell->GetState() == FILE_TASK_CONVERT_ERROR, qPrintable(cell->toolTip()));
        const QString part = QString::fromUtf8(m_dlg->FileTable()->GetRowItem(0).szDstPath);
        QVERIFY2(Plays(part), qPrintable(part));
        const int64_t keptMs = LengthMs(part);
        const QString endsAt =
            GetLanguageText(QStringLiteral("FMT_ErrSourceEndsAt"))
                .arg(FormatDuration((keptMs + 500) / 1000 * 1000),
                     FormatDuration((declaredMs + 500) / 1000 * 1000));
        const QString tip = cell->toolTip();
        QVERIFY2(tip.contains(endsAt), qPrintable(tip + " / " + endsAt));
        QVERIFY2(tip.contains(GetLanguageText(QStringLiteral("FMT_PartKept")).arg(part)),
                 qPrintable(tip));
    }

    // Files that cannot be converted are refused by name, each with its reason.
    void refusedFilesAreNamedWithTheirReasons()
    {
        devicetest::MessageBoxCatcher boxes(true);
        m_dlg->AddFiles({Fixture("h264.flv"), m_dir->filePath("missing.mp4"),
                         Fixture("converter/refused_sound_only.mp4"),
                         Fixture("converter/refused_av1.mp4"),
                         Fixture("converter/refused_ac3.ts")});
        QTRY_COMPARE_WITH_TIMEOUT(boxes.Texts().size(), 1, kImportTimeoutMs);
        const QString text = boxes.Texts().first();
        QVERIFY2(
            text.contains("refused_sound_only.mp4: " + GetLanguageText("FMT_ErrSourceNoVideo")),
            qPrintable(text));
        QVERIFY2(
            text.contains("refused_av1.mp4: " + GetLanguageText("FMT_ErrSourceVideo").arg("AV1")),
            qPrintable(text));
        // Sound the layer has no code for is named, not taken for none and left out.
        QVERIFY2(
            text.contains("refused_ac3.ts: " + GetLanguageText("FMT_ErrSourceSound").arg("AC3")),
            qPrintable(text));
        QVERIFY2(text.startsWith(GetLanguageText("FMT_SourceFileNullTip")), qPrintable(text));
        QVERIFY2(text.contains("h264.flv: " + GetLanguageText("FMT_ErrSourceContainer").arg("FLV")),
                 qPrintable(text));
        QVERIFY2(text.contains("missing.mp4: " + GetLanguageText("FMT_ErrSourceUnreadable")),
                 qPrintable(text));
        QCOMPARE(m_dlg->FileTable()->rowCount(), 0);

        // Beside files that are taken, the refused ones are named in the status line.
        m_dlg->AddFiles({Fixture("converter/clip_h264_aac.mp4"), Fixture("h264.flv")});
        QTRY_COMPARE_WITH_TIMEOUT(m_dlg->FileTable()->rowCount(), 1, kImportTimeoutMs);
        const QString status = m_dlg->findChild<QLabel*>(QStringLiteral("LabelStatus"))->text();
        QVERIFY2(status.startsWith(GetLanguageText("FMT_FileNotAdded") + ' '), qPrintable(status));
        QVERIFY2(
            status.contains("h264.flv: " + GetLanguageText("FMT_ErrSourceContainer").arg("FLV")),
            qPrintable(status));
        QCOMPARE(boxes.Texts().size(), 1);
    }

    // The media panel names the chosen source whole, with its length.
    void theMediaPanelShowsTheWholeNameAndTheLength_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("length");
        QTest::newRow("clip") << "converter/clip_h264_aac.mp4"
                              << "front_door_cam01.mp4"
                              << "00:00:03";
        // Two 5 s parts, the second from a camera restarted 14 hours on: no 14 hours between.
        QTest::newRow("camera restarted") << "converter/restart_14h.mpg"
                                          << "front_door_cam02.mpg"
                                          << "00:00:10";
        // 6 s whose clock leaps 10 s ahead at every picture, or half the 33-bit wrap in every
        // other second: the length of the pictures, not of the clock.
        QTest::newRow("clock leaping ahead") << "leap/ahead_10s_every_picture_b_aac.ts"
                                             << "yard_cam03.ts"
                                             << "00:00:06";
        QTest::newRow("clock across the wrap") << "leap/wrap_every_other_second_b_mp2.ps"
                                               << "yard_cam04.mpg"
                                               << "00:00:06";
    }

    void theMediaPanelShowsTheWholeNameAndTheLength()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, name);
        QFETCH(QString, length);
        const QString source = m_dir->filePath(name);
        QVERIFY(QFile::copy(Fixture(fixture.toUtf8().constData()), source));
        m_dlg->AddFiles({source});
        QTRY_COMPARE_WITH_TIMEOUT(m_dlg->FileTable()->rowCount(), 1, kImportTimeoutMs);
        m_dlg->FileTable()->setCurrentCell(0, 0);
        auto* label = m_dlg->findChild<ElidedLabel*>(QStringLiteral("LabelFilePath"));
        QVERIFY(label != nullptr);
        QCOMPARE(label->text(), name);
        QTRY_VERIFY(!label->IsElided());
        QCOMPARE(label->toolTip(), source);
        auto* shown = m_dlg->findChild<QLabel*>(QStringLiteral("LabelDuration"));
        QVERIFY(shown != nullptr);
        QCOMPARE(shown->text(), GetLanguageText("FMT_Duration").arg(length));
    }

    // The media panel gives its bit rates in kbit/s, the sound's too (counted in bit/s by the
    // file), and leaves a sound bit rate out that only a damaged header can give (its sound track
    // claiming 4 ms of a 3 s file: 54 Mbit/s for one channel at 44.1 kHz).
    void theMediaPanelGivesBitRatesInKbpsAndLeavesADamagedOneOut()
    {
        const QString damaged = m_dir->filePath(QStringLiteral("damaged_header.mp4"));
        QVERIFY(WriteWithSoundLengthCut(Fixture("converter/clip_h264_aac.mp4"), damaged));
        m_dlg->AddFiles({Fixture("converter/clip_h264_aac.mp4"), damaged});
        QTRY_COMPARE_WITH_TIMEOUT(m_dlg->FileTable()->rowCount(), 2, kImportTimeoutMs);
        Click("ResourceView");
        const int videoBitRate = 1;
        const int audioBitRate = 6;
        m_dlg->FileTable()->setCurrentCell(0, 0);
        QCOMPARE(m_dlg->ValueLabel(videoBitRate)->text(), QStringLiteral("310 kbps"));
        QCOMPARE(m_dlg->ValueLabel(audioBitRate)->text(), QStringLiteral("65 kbps"));
        m_dlg->FileTable()->setCurrentCell(1, 0);
        QCOMPARE(m_dlg->ValueLabel(videoBitRate)->text(), QStringLiteral("310 kbps"));
        QCOMPARE(m_dlg->ValueLabel(audioBitRate)->text(), GetLanguageText("FMT_Unknow"));
    }
};

QTEST_MAIN(QuintarDlgTest)
#include "QuintarDlgTest.moc"
