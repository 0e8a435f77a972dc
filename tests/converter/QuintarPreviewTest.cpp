// The main window's preview over the real playback and device layers: a file task's source plays
// into the display page with its time, pause and seek, and stops at its end or when the selection,
// tab or table changes; a stream task's live picture comes from the gst-rtsp-server peer as the
// device, without holding the window, and a refused login shows nothing.
#include <cstring>

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "CSkinButton.h"
#include "DevicePeer.h"
#include "FileTaskKit.h"
#include "LanguageTables.h"
#include "MainWindowKit.h"
#include "MessageBoxCatcher.h"
#include "ModalDriver.h"
#include "PreviewSurface.h"
#include "QuintarDlg.h"
#include "SecretKeyTyping.h"
#include "StreamCvtTableWidget.h"

using devicetest::kBoundMs;
using filetaskkit::Fixture;

namespace {

// Seconds of a "hh:mm:ss/hh:mm:ss" label: the played part, or the length with `total`.
int LabelSeconds(const QString& text, bool total = false)
{
    const int part = total ? 1 : 0;
    const QTime time = QTime::fromString(text.section(QLatin1Char('/'), part, part), "hh:mm:ss");
    return time.isValid() ? QTime(0, 0).secsTo(time) : -1;
}

}  // namespace

class QuintarPreviewTest : public MainWindowTest {
    Q_OBJECT

    template <typename Widget = QWidget>
    Widget* Find(const char* name) const
    {
        auto* widget = m_dlg->findChild<Widget*>(QString::fromLatin1(name));
        if (widget == nullptr) {
            qFatal("no widget %s", name);
        }
        return widget;
    }

    QString PlayTip() const { return Find<CSkinButton>("BtnPlay")->toolTip(); }
    QString TimeText() const
    {
        // The one label of the preview row that shows a time.
        for (const QLabel* label : m_dlg->findChildren<QLabel*>()) {
            if (label->text().count(QLatin1Char(':')) == 4) {
                return label->text();
            }
        }
        return {};
    }

    void AddFileRows(const QStringList& sources)
    {
        AddRows(sources);
        m_dlg->FileTable()->setCurrentCell(0, 0);
    }

    // Plays the current file task and waits until its pictures reach the display page.
    void PlayFile()
    {
        Click("BtnPlay");
        QVERIFY(m_dlg->IsPreviewPlaying());
        QCOMPARE(PlayTip(), GetLanguageText("FMT_Pause"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_dlg->DisplayPage()->CurrentFrame().isNull(), kBoundMs);
    }

    void VerifyPreviewOff()
    {
        QVERIFY(!m_dlg->IsPreviewPlaying());
        QCOMPARE(TimeText(), QStringLiteral("00:00:00/00:00:00"));
        QCOMPARE(Find<QSlider>("SliderPlayProgress")->maximum(), 0);
        QVERIFY(m_dlg->DisplayPage()->CurrentFrame().isNull());
        QCOMPARE(PlayTip(), GetLanguageText("FMT_Play"));
    }

    void AddStreamRow(const STREAM_ITEM_INFO& task)
    {
        STREAM_ITEM_INFO row = task;
        m_dlg->StreamTable()->AddItem(row);
        Click("BtnRealStream");
        m_dlg->StreamTable()->setCurrentCell(0, 0);
    }

private slots:
    void filePreviewCountsItsTimeAndStopsAtTheEnd()
    {
        AddFileRows({Fixture("converter/clip_h264_aac.mp4")});
        PlayFile();
        QTRY_COMPARE_WITH_TIMEOUT(LabelSeconds(TimeText(), true), 3, kBoundMs);
        QCOMPARE(Find<QSlider>("SliderPlayProgress")->maximum(), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(LabelSeconds(TimeText()) >= 1, kBoundMs);
        QVERIFY(Find<QSlider>("SliderPlayProgress")->value() >= 2000 / 3 - 1);
        // At its end the preview stops by itself and the area is bare again.
        QTRY_VERIFY_WITH_TIMEOUT(!m_dlg->IsPreviewPlaying(), kBoundMs);
        VerifyPreviewOff();
    }

    void playPausesResumesAndTheSliderSeeksOnlyOnALargerMove()
    {
        AddFileRows({Fixture("converter/clip_long.mkv")});
        PlayFile();
        QTRY_COMPARE_WITH_TIMEOUT(LabelSeconds(TimeText(), true), 20, kBoundMs);
        Click("BtnPlay");
        QVERIFY(m_dlg->IsPreviewPaused());
        QCOMPARE(PlayTip(), GetLanguageText("FMT_Play"));
        auto* slider = Find<QSlider>("SliderPlayProgress");
        const QString pausedAt = TimeText();

        // A step or two from the played position is the tick's own move: no seek.
        slider->setValue(slider->value() + 2);
        Click("BtnPlay");
        QVERIFY(!m_dlg->IsPreviewPaused());
        QCOMPARE(PlayTip(), GetLanguageText("FMT_Pause"));
        QTRY_VERIFY_WITH_TIMEOUT(TimeText() != pausedAt, kBoundMs);
        QVERIFY2(LabelSeconds(TimeText()) < 10, qPrintable(TimeText()));

        // Three quarters of the way: the preview goes on from 15 s.
        slider->setValue(1500);
        QTRY_VERIFY_WITH_TIMEOUT(LabelSeconds(TimeText()) >= 15, kBoundMs);
        Click("BtnStopPlay");
        VerifyPreviewOff();
    }

    void previewStopsWhenItsTaskIsNoLongerShown_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("another row") << "select";
        QTest::newRow("stream tab") << "tab";
        QTest::newRow("clear all") << "clear";
        QTest::newRow("delete") << "delete";
    }
    void previewStopsWhenItsTaskIsNoLongerShown()
    {
        QFETCH(QString, action);
        AddFileRows({Fixture("converter/clip_long.mkv"), Fixture("converter/clip_h264_aac.mp4")});
        PlayFile();
        if (action == "select") {
            m_dlg->FileTable()->setCurrentCell(1, 0);
        } else if (action == "tab") {
            Click("BtnRealStream");
        } else if (action == "clear") {
            m_dlg->OnActionCleanAllClicked();
        } else {
            Click("BtnDeleteItem");
        }
        QVERIFY(!m_dlg->IsPreviewPlaying());
        QVERIFY(m_dlg->DisplayPage()->CurrentFrame().isNull());
    }

    // An encrypted recording whose key the row holds plays in the preview.
    void anEncryptedFileWithItsKeyPlays()
    {
        ITEM_INFO item = filetaskkit::MakeItem(Fixture("recording_h264_enc.rec"), OutFolder(), 2);
        std::memcpy(item.szSecretKey, filetaskkit::FixtureKey().constData(),
                    sizeof(item.szSecretKey));
        m_dlg->FileTable()->AddItem(item);
        m_dlg->FileTable()->setCurrentCell(0, 0);
        PlayFile();
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->DisplayPage()->FrameCount() >= 5, kBoundMs);
    }

    // Each source of 3 s, 75 pictures. Of the block streams made from the last two, the first
    // bytes hold a small first picture and many block headers or much sound.
    void aTovRecordingPlays_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("H.264 and AAC") << Fixture("converter/clip_h264_aac.mp4");
        QTest::newRow("H.264 and A-law") << Fixture("converter/clip_h264_alaw.mkv");
        QTest::newRow("small pictures") << Fixture("numbered_h264.mp4");
    }
    // The converter's own TOV output plays, under the name users give such files too.
    void aTovRecordingPlays()
    {
        QFETCH(QString, source);
        ITEM_INFO item = filetaskkit::MakeItem(source, OutFolder());
        item.stDstPara.nFormat = FORMAT_TOV;
        m_dlg->FileTable()->AddItem(item);
        m_dlg->StartButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_dlg->FileTable()->GetRowItem(0).nState, int(FILE_TASK_FINISHED),
                                  kBoundMs);
        const QString written = QString::fromUtf8(m_dlg->FileTable()->GetRowItem(0).szDstPath);
        const QString tov = m_dir->filePath(QStringLiteral("camera.tov"));
        QVERIFY(QFile::rename(written, tov));
        m_dlg->OnActionCleanAllClicked();
        AddFileRows({tov});
        devicetest::MessageBoxCatcher catcher;
        PlayFile();
        // Such a file states no length: the player learns it from its pictures, so the time
        // shows it and the slider moves; the whole recording (3 s, 75 pictures) plays before
        // the preview stops by itself.
        QTRY_COMPARE_WITH_TIMEOUT(LabelSeconds(TimeText(), true), 3, kBoundMs);
        QTRY_VERIFY_WITH_TIMEOUT(LabelSeconds(TimeText()) >= 2, kBoundMs);
        QVERIFY(Find<QSlider>("SliderPlayProgress")->value() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!m_dlg->IsPreviewPlaying(), kBoundMs);
        QVERIFY2(m_dlg->DisplayPage()->FrameCount() >= 70,
                 qPrintable(QString::number(m_dlg->DisplayPage()->FrameCount())));
        QVERIFY(catcher.Texts().isEmpty());
    }

    void aFileThePlayerCannotOpenShowsTheTip()
    {
        QFile text(m_dir->filePath("notes.mp4"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a recording\n");
        text.close();
        AddFileRows({text.fileName()});
        devicetest::MessageBoxCatcher catcher;
        Click("BtnPlay");
        QVERIFY(catcher.ShowedOnly("FMT_FilePlayFailed"));
        QVERIFY(!m_dlg->IsPreviewPlaying());
        QCOMPARE(PlayTip(), GetLanguageText("FMT_Play"));
    }

    void streamPreviewShowsTheLivePictureWithoutHoldingTheWindow()
    {
        devicetest::DevicePeer peer;
        QVERIFY(peer.Started());
        AddStreamRow(peer.Task(m_dir->filePath("out/")));
        // The stream row has only the play button under the picture.
        QVERIFY(!Find("BtnStopPlay")->isVisible());
        Click("BtnPlay");
        // The click returns before the device answers; the button already offers Stop.
        QCOMPARE(PlayTip(), GetLanguageText("FMT_Stop"));
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->IsPreviewPlaying(), kBoundMs);
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->DisplayPage()->FrameCount() >= 10, kBoundMs);
        const QImage picture = m_dlg->DisplayPage()->CurrentFrame();
        QVERIFY(picture.width() >= 160 && picture.height() >= 90);

        Click("BtnPlay");
        QVERIFY(!m_dlg->IsPreviewPlaying());
        QCOMPARE(PlayTip(), GetLanguageText("FMT_Play"));
        QVERIFY(m_dlg->DisplayPage()->CurrentFrame().isNull());
    }

    void streamPreviewStopsOnTheFileTab()
    {
        devicetest::DevicePeer peer;
        QVERIFY(peer.Started());
        AddStreamRow(peer.Task(m_dir->filePath("out/")));
        Click("BtnPlay");
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->DisplayPage()->FrameCount() > 0, kBoundMs);
        Click("BtnLocalFile");
        QVERIFY(!m_dlg->IsPreviewPlaying());
        QVERIFY(m_dlg->DisplayPage()->CurrentFrame().isNull());
        QCOMPARE(PlayTip(), GetLanguageText("FMT_Play"));
    }

    void aRefusedLoginShowsNothingAndNoMessage()
    {
        devicetest::DevicePeer peer;
        QVERIFY(peer.Started());
        AddStreamRow(peer.Task(m_dir->filePath("out/"), "wrong"));
        devicetest::MessageBoxCatcher catcher;
        Click("BtnPlay");
        QTRY_COMPARE_WITH_TIMEOUT(PlayTip(), GetLanguageText("FMT_Play"), kBoundMs);
        QVERIFY(!m_dlg->IsPreviewPlaying());
        QCOMPARE(m_dlg->DisplayPage()->FrameCount(), uint64_t(0));
        QVERIFY(catcher.Texts().isEmpty());
    }

    // Play on an encrypted row without its key asks for the key, then plays with it; without a
    // key it says why nothing plays.
    void playingAnEncryptedRowAsksForItsKey()
    {
        ITEM_INFO item = filetaskkit::MakeItem(Fixture("recording_h264_enc.rec"), OutFolder(), 1);
        m_dlg->FileTable()->AddItem(item);
        m_dlg->FileTable()->setCurrentCell(0, 0);
        {
            ModalDriver user(RejectModal<QDialog>);
            Click("BtnPlay");
            QVERIFY(user.Done());
        }
        QVERIFY(!m_dlg->IsPreviewPlaying());
        auto* status = Find<QLabel>("LabelStatus");
        QVERIFY2(status->text().contains(GetLanguageText("FMT_ErrNeedKey")),
                 qPrintable(status->text()));

        ModalDriver user([](QWidget* modal) {
            return TypeKey(modal, QString::fromLatin1(filetaskkit::FixtureKey().constData()));
        });
        PlayFile();
        QVERIFY(user.Done());
        QCOMPARE(m_dlg->FileTable()->GetRowItem(0).nEncryptFlag, 2);
    }
};

QTEST_MAIN(QuintarPreviewTest)
#include "QuintarPreviewTest.moc"
