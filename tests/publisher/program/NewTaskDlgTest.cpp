// The three new-task dialogs: their defaults, the URL preview per protocol, the stream name per
// use, the checks and the press guard, the file picker and the question before the desktop goes
// out.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>
#include <string>

#include "CDeskTopFileDlg.h"
#include "CLocalFileDlg.h"
#include "CStreamFileDlg.h"
#include "ProgramTestKit.h"
#include "TestEnv.h"
#include "probe/LocalIpv4.h"
#include "probe/PortConfig.h"

using namespace programtest;

namespace {

// A recording the local-file dialog lets through, copied to `relative` under the fixtures'
// folder (folders made as needed): the dialog refuses files that cannot be published.
QString PublishableCopy(const QString& relative)
{
    const QString path = QString::fromStdString(testenv::Fixture("dialogs")) + "/" + relative;
    QDir().mkpath(QFileInfo(path).path());
    // QFile::copy does not overwrite, so a copy left by an earlier run has to go first.
    QFile::remove(path);
    QFile::copy(QString::fromStdString(testenv::Fixture("publish_h264.rec")), path);
    return path;
}

// Expected URLs are built from the address looked up at run time, so the previews can be compared
// on any machine, even one with only loopback.
QString Address()
{
    std::string address;
    mediaprobe::GetLocalIpv4(address);
    return QString::fromStdString(address);
}

// What sets one dialog apart from the others, so that a test can loop over all three. kind is the
// number SigPublic carries first, and source finds the input field or gives null for a dialog
// without one, which the tests must check before use.
struct DialogCase {
    const char* label;
    std::function<std::unique_ptr<NewTaskDlg>()> make;
    int kind;
    QString title;
    QString namePrefix;
    QString comboName;
    QString rtspPath;
    QLineEdit* (*source)(NewTaskDlg*);
};

// Finds the field by its object name, so renaming the widget in the dialog makes this return null.
QLineEdit* LocalPath(NewTaskDlg* dialog)
{
    return dialog->findChild<QLineEdit*>("m_pLiEdFilePath");
}
QLineEdit* StreamUrl(NewTaskDlg* dialog)
{
    return dialog->findChild<QLineEdit*>("m_pLiEdSrcUrl");
}
QLineEdit* NoSource(NewTaskDlg*)
{
    return nullptr;
}

// Tests pick entries by position, such as kDialogs[2] for the desktop, and each position equals
// its kind, so the order must stay. The entries hold factories and not dialogs, because this array
// is built before the application object that widgets need.
const DialogCase kDialogs[] = {
    {"local", [] { return std::make_unique<CLocalFileDlg>(); }, 0, "LocalFile", "fileTask-",
     "m_pComboBoxProtocolType", "/vod/", LocalPath},
    {"stream", [] { return std::make_unique<CStreamFileDlg>(); }, 1, "StreamTask", "NetTask-",
     "m_pComBoxProtocolType", "/live/", StreamUrl},
    {"desktop", [] { return std::make_unique<CDeskTopFileDlg>(); }, 2, "DesktopTask", "DeskTask-",
     "m_pComboxProtocol", "/live/", NoSource},
};

class NewTaskDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is made, so this comes ahead of
        // everything else.
        EnsureApp();
        mediaprobe::PortConfig* ports = mediaprobe::PortConfig::instance();
        // The ports are shared by the whole process, so they are set again before each test. Three
        // different numbers let a preview show which protocol's port it used.
        ports->SetRtspPort(8701);
        ports->SetHttpPort(8702);
        ports->SetRtmpPort(8703);
    }

    static std::unique_ptr<NewTaskDlg> Open(const DialogCase& c)
    {
        // Init runs once for a dialog, while ResetForShow belongs to each use and draws the stream
        // name; tests that use a dialog a second time call only ResetForShow again.
        std::unique_ptr<NewTaskDlg> dialog = c.make();
        EXPECT_TRUE(dialog->Init()) << c.label;
        dialog->ResetForShow();
        dialog->show();
        return dialog;
    }
    // Presses Publish until the guard of an earlier press has run out and the press is taken.
    static bool PublishWhenTaken(NewTaskDlg* dialog, QSignalSpy& published)
    {
        // Presses that fall within the guard are ignored, so pressing goes on until the signal
        // arrives. It stops at the first signal, which lets callers expect a count of exactly 1,
        // and gives false if the wait runs out.
        return WaitUntil([&] {
            QTest::mousePress(dialog->PublishButton(), Qt::LeftButton);
            return published.count() > 0;
        });
    }
};

TEST_F(NewTaskDlgTest, FirstUseShowsDefaultNameRtspAndTheUrlOfANewStreamName)
{
    // Anchored at both ends, so a longer name or one with another character fails instead of
    // matching in part.
    const QRegularExpression streamName("^[a-z0-9]{5,19}$");
    for (const DialogCase& c : kDialogs) {
        const auto dialog = Open(c);
        EXPECT_EQ(dialog->TaskNameEdit()->text(), c.namePrefix + "1") << c.label;
        EXPECT_EQ(dialog->ProtocolCombo()->objectName(), c.comboName) << c.label;
        EXPECT_EQ(dialog->ProtocolCombo()->count(), 3);
        EXPECT_EQ(dialog->ProtocolCombo()->itemText(2), "RTMP");
        EXPECT_EQ(dialog->ProtocolCombo()->currentIndex(), 0);
        EXPECT_TRUE(streamName.match(dialog->StreamName()).hasMatch()) << c.label;
        EXPECT_EQ(dialog->UrlPreview()->text(),
                  "rtsp://" + Address() + ":8701" + c.rtspPath + dialog->StreamName())
            << c.label;
        // The title is looked for among the texts of all labels, so the test does not depend on
        // the name of the label that shows it.
        bool titled = false;
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            titled = titled || label->text() == c.title;
        EXPECT_TRUE(titled) << c.label;
        if (QLineEdit* source = c.source(dialog.get())) {
            EXPECT_TRUE(source->text().isEmpty()) << c.label;
        }
    }
}

TEST_F(NewTaskDlgTest, ProtocolChangesOnlyThePreviewAndTheNameStaysForTheUse)
{
    const auto dialog = Open(kDialogs[0]);
    const QString name = dialog->StreamName();
    QComboBox* combo = dialog->ProtocolCombo();
    combo->setCurrentIndex(1);
    // HLS goes over the HTTP port with no folder before the name, and the playlist's .m3u8 ending
    // belongs to the URL only, not to the stream name.
    EXPECT_EQ(dialog->UrlPreview()->text(), "http://" + Address() + ":8702/" + name + ".m3u8");
    combo->setCurrentIndex(2);
    // Over RTMP even a local file is under /live/; the /vod/ folder appears only in its RTSP
    // address.
    EXPECT_EQ(dialog->UrlPreview()->text(), "rtmp://" + Address() + ":8703/live/" + name);
    // The task name is a label for the user and takes no part in the URL.
    dialog->TaskNameEdit()->setText("typed");
    EXPECT_EQ(dialog->UrlPreview()->text(), "rtmp://" + Address() + ":8703/live/" + name);
    combo->setCurrentIndex(0);
    EXPECT_EQ(dialog->UrlPreview()->text(), "rtsp://" + Address() + ":8701/vod/" + name);
    EXPECT_EQ(dialog->StreamName(), name);
}

TEST_F(NewTaskDlgTest, EachUseDrawsANewNameAndOnlyPublishedUsesCount)
{
    for (const DialogCase& c : kDialogs) {
        BoxAnswerer boxes(true);
        const auto dialog = Open(c);
        // Moves away from the first entry, so that the check after the reset can tell a kept
        // choice from a reset one.
        dialog->ProtocolCombo()->setCurrentIndex(1);
        const QString first = dialog->StreamName();
        QTest::mousePress(dialog->CancelButton(), Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible()) << c.label;
        // A cancelled dialog ends with 0 and a published one with 1.
        EXPECT_EQ(dialog->result(), 0);
        // The cancelled use gets a new stream name but leaves the task number at 1, since the
        // number moves on only when something is published.
        dialog->ResetForShow();
        EXPECT_NE(dialog->StreamName(), first) << c.label;
        EXPECT_EQ(dialog->TaskNameEdit()->text(), c.namePrefix + "1") << c.label;
        // The desktop dialog always starts on RTSP, the others keep the last choice.
        EXPECT_EQ(dialog->ProtocolCombo()->currentIndex(), c.kind == 2 ? 0 : 1) << c.label;

        if (QLineEdit* source = c.source(dialog.get()))
            source->setText(c.kind == 0 ? PublishableCopy("some.rec") : "/some/source");
        QSignalSpy published(dialog.get(), &NewTaskDlg::SigPublic);
        ASSERT_TRUE(PublishWhenTaken(dialog.get(), published)) << c.label;
        ASSERT_EQ(published.count(), 1);
        EXPECT_EQ(dialog->result(), 1);
        // The use just published raises the number, so the local dialog now suggests fileTask-2.
        dialog->ResetForShow();
        EXPECT_EQ(dialog->TaskNameEdit()->text(), c.namePrefix + "2") << c.label;
    }
}

TEST_F(NewTaskDlgTest, PublishSendsTheFieldsAsTypedWithThePublishTypeOfTheProtocol)
{
    // dialog is a position in kDialogs and protocolIndex one in the combo box, whose entries 0, 1
    // and 2 are sent as publish types 2, 1 and 8. The position itself is never sent.
    struct Case {
        int dialog;
        int protocolIndex;
        QString taskName;
        QString source;
        int publishType;
        QString sentSource;
    };
    // The space in the name shows that the path is sent as typed, neither cut nor escaped.
    const QString spaced = PublishableCopy("data/cam 1.rec");
    const QString plain = PublishableCopy("data/b.rec");
    // The rows also fix what is not checked: a task name of three blanks counts as filled, and a
    // stream source need not look like a URL. The desktop has no source field and sends the word
    // Desktop.
    const Case cases[] = {
        {0, 0, "cam", spaced, 2, spaced},
        {0, 1, "   ", plain, 1, plain},
        {1, 2, "net", "rtsp://10.0.0.9/stream", 8, "rtsp://10.0.0.9/stream"},
        {1, 0, "any", "not a url", 2, "not a url"},
        {2, 1, "desk", "", 1, "Desktop"},
    };
    // The desktop row asks before it publishes, so the answer has to be ready before the button is
    // pressed.
    BoxAnswerer boxes(true);
    for (const Case& c : cases) {
        const DialogCase& kind = kDialogs[c.dialog];
        const auto dialog = Open(kind);
        dialog->ProtocolCombo()->setCurrentIndex(c.protocolIndex);
        dialog->TaskNameEdit()->setText(c.taskName);
        if (QLineEdit* source = kind.source(dialog.get()))
            source->setText(c.source);
        QSignalSpy published(dialog.get(), &NewTaskDlg::SigPublic);
        // The press acts when the button goes down.
        QTest::mousePress(dialog->PublishButton(), Qt::LeftButton);
        // One press is enough here because every case opens a new dialog, whose guard no earlier
        // press has started.
        ASSERT_EQ(published.count(), 1) << kind.label;
        const QList<QVariant> sent = published.front();
        EXPECT_EQ(sent.at(0).toInt(), kind.kind);
        EXPECT_EQ(sent.at(1).toInt(), c.publishType);
        EXPECT_EQ(sent.at(2).toString(), c.taskName);
        EXPECT_EQ(sent.at(3).toString(), c.sentSource);
        // The stream name can still be read after the dialog has closed, as a new one is drawn
        // only by ResetForShow.
        EXPECT_EQ(sent.at(4).toString(), dialog->StreamName());
        EXPECT_FALSE(dialog->isVisible());
    }
}

TEST_F(NewTaskDlgTest, EmptyFieldsShowTheirTipAndAQuickSecondPressIsIgnored)
{
    for (const DialogCase& c : kDialogs) {
        const auto dialog = Open(c);
        QLineEdit* source = c.source(dialog.get());
        // The two dialogs name their tip label differently, and the desktop dialog has none, so
        // the pointer is null there and is tested before each use.
        QLabel* sourceTip = source ? dialog->findChild<QLabel*>(c.kind == 0 ? "m_pLabelFilePathTip"
                                                                            : "m_pLabelSrcUrlTip")
                                   : nullptr;
        QSignalSpy published(dialog.get(), &NewTaskDlg::SigPublic);
        dialog->TaskNameEdit()->clear();
        QTest::mousePress(dialog->PublishButton(), Qt::LeftButton);
        EXPECT_EQ(dialog->TaskNameTip()->text(), "TaskName is empty") << c.label;
        // The source is empty too, but the name is checked first and the press stops there, so
        // only one tip shows at a time.
        if (sourceTip) {
            EXPECT_TRUE(sourceTip->text().isEmpty()) << c.label;
        }
        EXPECT_TRUE(dialog->isVisible());
        // Typed at once and pressed again: still within the guard of the refused press.
        dialog->TaskNameEdit()->setText("name");
        QTest::mousePress(dialog->PublishButton(), Qt::LeftButton);
        // Name and press are in order now for the desktop dialog, so it is the guard alone that
        // keeps it from publishing.
        EXPECT_EQ(published.count(), 0) << c.label;
        // The tip goes by itself.
        EXPECT_TRUE(WaitUntil([&] { return dialog->TaskNameTip()->text().isEmpty(); }));
        if (source) {
            // The name is filled by now, so the first press taken after the guard gets as far as
            // the empty source. Earlier presses do nothing, hence the repeated tries.
            ASSERT_TRUE(WaitUntil([&] {
                QTest::mousePress(dialog->PublishButton(), Qt::LeftButton);
                return !sourceTip->text().isEmpty();
            }));
            EXPECT_EQ(sourceTip->text(), "Path is empty") << c.label;
            EXPECT_TRUE(dialog->TaskNameTip()->text().isEmpty());
            EXPECT_EQ(published.count(), 0);
            source->setText(c.kind == 0 ? PublishableCopy("x.rec") : "/x");
        }
        // Set up only now because no box should come before: the first press stopped at the empty
        // name and the second at the guard, both ahead of the desktop question.
        BoxAnswerer boxes(true);
        ASSERT_TRUE(PublishWhenTaken(dialog.get(), published)) << c.label;
        EXPECT_EQ(published.count(), 1);
    }
}

TEST_F(NewTaskDlgTest, DesktopIsPublishedOnlyAfterTheUserAgreesToItsAddress)
{
    const auto dialog = Open(kDialogs[2]);
    QSignalSpy published(dialog.get(), &NewTaskDlg::SigPublic);
    // Starts by declining, so the first press has to leave the dialog open with nothing sent.
    BoxAnswerer boxes(false);
    QTest::mousePress(dialog->PublishButton(), Qt::LeftButton);
    // Asserted because the next lines read the first entry, which an empty list does not have.
    ASSERT_EQ(boxes.Seen().size(), 1);
    // The question must name the very address in the preview, so the user agrees to the place
    // where the screen will be seen.
    EXPECT_TRUE(boxes.Seen().front().contains(dialog->UrlPreview()->text()));
    EXPECT_TRUE(boxes.Seen().front().contains("whole screen"));
    EXPECT_EQ(published.count(), 0);
    EXPECT_TRUE(dialog->isVisible());
    boxes.SetAccept(true);
    ASSERT_TRUE(PublishWhenTaken(dialog.get(), published));
    EXPECT_EQ(published.front().at(3).toString(), "Desktop");
    // Refused uses do not count.
    dialog->ResetForShow();
    EXPECT_EQ(dialog->TaskNameEdit()->text(), "DeskTask-2");
}

TEST_F(NewTaskDlgTest, PickedFileFillsThePathUnlessItIsTooLong)
{
    // Made by its own type instead of through Open, which returns a NewTaskDlg, because this test
    // calls the file picker members.
    auto dialog = std::make_unique<CLocalFileDlg>();
    ASSERT_TRUE(dialog->Init());
    dialog->ResetForShow();
    dialog->show();
    QLineEdit* path = LocalPath(dialog.get());
    QStringList offered;
    // Stands in for the file window. It reads offered by reference, so assigning that list sets
    // what the next pick returns.
    dialog->SetFilePicker([&] { return offered; });
    BoxAnswerer boxes(true);

    // Nothing chosen: nothing changes, but the picker starts in the current folder.
    EXPECT_TRUE(dialog->OnAddFile().isEmpty());
    EXPECT_EQ(dialog->LastFolder(), QDir::currentPath());
    // Several chosen: the first one.
    offered = {"/media/a/first.rec", "/media/b/second.rec"};
    // Goes through the button this time, to show that a press leads to the same pick as calling
    // OnAddFile directly.
    QTest::mousePress(dialog->AddFileButton(), Qt::LeftButton);
    EXPECT_EQ(path->text(), "/media/a/first.rec");
    EXPECT_EQ(dialog->LastFolder(), "/media/a");
    // 256 characters are taken, 257 bring the message and leave the field.
    const QString exact = "/" + QString(251, 'p') + ".rec";
    ASSERT_EQ(exact.size(), 256);
    offered = {exact};
    EXPECT_EQ(dialog->OnAddFile(), exact);
    EXPECT_EQ(path->text(), exact);
    EXPECT_TRUE(boxes.Seen().isEmpty());
    // One letter more makes 257. The pick then returns an empty string and the field keeps the
    // earlier path instead of a shortened one.
    offered = {"/" + QString(252, 'p') + ".rec"};
    EXPECT_TRUE(dialog->OnAddFile().isEmpty());
    EXPECT_EQ(path->text(), exact);
    EXPECT_TRUE(boxes.SawOnly("The path is too long, more than 256"));
    // A typed path is not measured.
    const QString typed = PublishableCopy(QString(200, 't') + "/" + QString(200, 'u') + ".rec");
    ASSERT_GT(typed.size(), 400);
    path->setText(typed);
    QSignalSpy published(dialog.get(), &NewTaskDlg::SigPublic);
    ASSERT_TRUE(PublishWhenTaken(dialog.get(), published));
    // The whole path of more than 400 characters has to arrive, which shows that the limit of 256
    // applies to the picker and not to publishing.
    EXPECT_EQ(published.front().at(3).toString(), typed);
}

}  // namespace
