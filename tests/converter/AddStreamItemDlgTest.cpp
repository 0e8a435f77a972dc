// The device-stream page offscreen, with the gst-rtsp-server peer as the device: the offered login
// from the device layer's settings, Test before Next, Online and Offline, a form changed after its
// Test, a port no device has, the package-size slider and edit kept together, the saving path's
// checks and the record the wizard takes.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include "AddStreamItemDlg.h"
#include "CSkinButton.h"
#include "DevicePeer.h"
#include "DeviceStreamSession.h"
#include "LanguageTables.h"
#include "LocalConfig.h"
#include "MessageBoxCatcher.h"
#include "ProgramFolder.h"
#include "SettingsFile.h"

using devicetest::DevicePeer;
using devicetest::MessageBoxCatcher;

using devicetest::kBoundMs;
using devicetest::Key;

// Qt Test calls init before and cleanup after each test function and each data row, so a test
// starts with a page, a peer, a folder and a configuration of its own. The helpers at the end
// reach the page's widgets by object name, and PressTest, PressNext and TestedOnline stand for
// what a user does on the form.
class AddStreamItemDlgTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        LoadAllLanguageTables();
        SetCurrentLanguage(LANGUAGE_ENGLISH);
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        pendula::SetProgramFolder(m_dir->path());
        // An instance kept from before would still be the one GetInstance returns, so it is
        // dropped once the program folder points at this test's directory.
        LocalConfig::ReleaseInstance();
        LocalConfig* config = LocalConfig::GetInstance();
        QVERIFY(config != nullptr);
        // The folder and the size are set before MakePage, because the page shows them as its
        // defaults when it is built.
        config->SetOutputDir(m_dir->filePath("out"));
        config->SetGranularity(300);
        // This login is what the page must offer at first. FillForm later writes the one the peer
        // is tried with over it.
        m_peer = std::make_unique<DevicePeer>(
            500, "default_user = operator\ndefault_password = from-settings\n");
        QVERIFY(m_peer->Started());
        MakePage();
    }

    void cleanup()
    {
        // The page goes first, so its session ends while the peer still exists. The folder goes
        // last, because QTemporaryDir deletes its directory when destroyed.
        m_page.reset();
        m_peer.reset();
        LocalConfig::ReleaseInstance();
        m_dir.reset();
    }

    void defaultsComeFromTheSettings()
    {
        QCOMPARE(Edit("EditIpAddress")->text(), QStringLiteral("0.0.0.0"));
        QCOMPARE(Edit("EditPort")->text(), QStringLiteral("8000"));
        QCOMPARE(Edit("EditChannel")->text(), QStringLiteral("1"));
        QCOMPARE(Find<QComboBox>("ComboStreamType")->currentText(), Key("FMT_MainStream"));
        QCOMPARE(Edit("EditUsername")->text(), QStringLiteral("operator"));
        QCOMPARE(Edit("EditPassword")->text(), QStringLiteral("from-settings"));
        QCOMPARE(Edit("EditPassword")->echoMode(), QLineEdit::Password);
        QCOMPARE(Edit("EditGranularity")->text(), QStringLiteral("300"));
        QCOMPARE(Find<QSlider>("SliderGranularity")->value(), 300);
        QCOMPARE(Edit("EditOutputDir")->text(), m_dir->filePath("out"));
        QVERIFY(LabelText("LabelStateText").isEmpty());
    }

    // Settings that name no login offer none: no password is built into the program.
    void noLoginOfferedWithoutSettings()
    {
        // The page from init has already taken its login from the peer's settings. Both are
        // dropped, other settings without a login are activated, and a second page is built that
        // can draw only on those.
        m_page.reset();
        m_peer.reset();
        pamiro_test::SettingsFile settings("url_path = /stream\n");
        QVERIFY(settings.Activate());
        MakePage();
        QVERIFY(Edit("EditUsername")->text().isEmpty());
        QVERIFY(Edit("EditPassword")->text().isEmpty());
    }

    void nextBeforeAnyTestRefuses()
    {
        QStringList tips;
        // PressNext collects the texts of the boxes shown, and comparing the whole list proves
        // there was one box and no second.
        QVERIFY(!PressNext(&tips));
        QCOMPARE(tips, QStringList{Key("FMT_NonDetectTip")});
    }

    // Each row empties one field of an otherwise complete form and names the tip that Test and
    // Next must both show for it.
    void emptyFieldStopsTestAndNext_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("tip");
        QTest::newRow("address") << "EditIpAddress"
                                 << "FMT_IpAddressEmptyTip";
        QTest::newRow("port") << "EditPort"
                              << "FMT_PortEmptyTip";
        QTest::newRow("channel") << "EditChannel"
                                 << "FMT_ChannelEmptyTip";
        QTest::newRow("user") << "EditUsername"
                              << "FMT_UsernameEmptyTip";
        QTest::newRow("password") << "EditPassword"
                                  << "FMT_PasswordEmptyTip";
    }

    void emptyFieldStopsTestAndNext()
    {
        QFETCH(QString, field);
        QFETCH(QString, tip);
        FillForm();
        Edit(field.toLatin1().constData())->clear();
        {
            // The inner scope ends this catcher before PressNext sets up its own.
            MessageBoxCatcher catcher;
            Find<CSkinButton>("BtnDetect")->click();
            QVERIFY(catcher.ShowedOnly(tip.toLatin1().constData()));
        }
        // The check comes before any device work: the session never starts and the state label
        // stays empty instead of turning to Offline.
        QVERIFY(!m_page->GetSession()->IsBusy());
        QVERIFY(LabelText("LabelStateText").isEmpty());
        QStringList tips;
        QVERIFY(!PressNext(&tips));
        QCOMPARE(tips, QStringList{Key(tip.toLatin1().constData())});
    }

    void onlineDeviceGivesTheTask()
    {
        TestedOnline();
        QCOMPARE(LabelText("LabelSystemValue"), QStringLiteral("MPEG2-PS"));
        QCOMPARE(LabelText("LabelVideoValue"), QStringLiteral("H264"));
        QCOMPARE(LabelText("LabelAudioValue"), QStringLiteral("G711A"));
        // An emptied package size becomes the smallest at Next, without a word.
        Edit("EditGranularity")->clear();
        QStringList tips;
        QVERIFY(PressNext(&tips));
        QVERIFY(tips.isEmpty());
        QCOMPARE(Edit("EditGranularity")->text(), QStringLiteral("50"));

        STREAM_ITEM_INFO info;
        m_page->GetStreamItemInfo(&info);
        QCOMPARE(QString::fromUtf8(info.szDstPath), m_dir->filePath("out/127.0.0.1.mp4"));
        QCOMPARE(QString::fromUtf8(info.szIpAddress), QStringLiteral("127.0.0.1"));
        QCOMPARE(info.nPort, m_peer->Port());
        QCOMPARE(info.nChannel, 1);
        QCOMPARE(info.nStreamType, 0);
        QCOMPARE(QString::fromUtf8(info.szPassword), QString::fromLatin1(devicetest::kPassword));
        QCOMPARE(info.nState, static_cast<int>(STREAM_TASK_NOT_STARTED));
        QCOMPARE(info.nPackageSize, 50);  // as shown
        QCOMPARE(info.stSrcPara.nFormat, static_cast<int>(FORMAT_PS));
        QCOMPARE(info.stSrcPara.nVideoType, static_cast<int>(VIDEO_INDEX_H264));
        QCOMPARE(info.stSrcPara.nAudioType, static_cast<int>(AUDIO_INDEX_G711A));
        QCOMPARE(info.stSrcPara.nWidth, 320);
        QCOMPARE(info.stSrcPara.nHeight, 240);
        // The test only named this folder, so it was the accepted Next that made it.
        QVERIFY(QFileInfo(m_dir->filePath("out")).isDir());
        // The probe left nothing open on the device.
        QVERIFY(!m_page->GetSession()->IsLoggedIn());
    }

    void refusedLoginShowsOffline()
    {
        FillForm(QStringLiteral("wrong"));
        PressTest();
        QCOMPARE(LabelText("LabelStateText"), Key("FMT_OffLine"));
        QVERIFY(LabelText("LabelVideoValue").isEmpty());
        QStringList tips;
        QVERIFY(!PressNext(&tips));
        // A device tested and found offline gets a different tip from a form that was never
        // tested.
        QCOMPARE(tips, QStringList{Key("FMT_OfflineDeviceTip")});
        // A right password afterwards brings it online.
        FillForm();
        PressTest();
        QCOMPARE(LabelText("LabelStateText"), Key("FMT_OnLine"));
        QVERIFY(PressNext(&tips));
    }

    // A task is made only from what was tested.
    void formChangedAfterTestNeedsANewTest()
    {
        TestedOnline();
        QStringList tips;
        Edit("EditIpAddress")->setText(QStringLiteral("127.0.0.2"));
        QVERIFY(!PressNext(&tips));
        QCOMPARE(tips, QStringList{Key("FMT_NonDetectTip")});
        // Putting the tested address back, and below the first stream type, makes the old result
        // count again without another Test. The page therefore compares values with those tested
        // and does not just note that something was edited.
        Edit("EditIpAddress")->setText(QStringLiteral("127.0.0.1"));
        Find<QComboBox>("ComboStreamType")->setCurrentIndex(1);
        QVERIFY(!PressNext(&tips));
        Find<QComboBox>("ComboStreamType")->setCurrentIndex(0);
        QVERIFY(PressNext(&tips));
    }

    // A port no device has is offline at once, never wrapped onto another port.
    void portOutsideTheRangeIsOffline_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("abovePeer");
        // The peer's port is added in the test itself, since data functions run before init and
        // there is no peer yet. With a peer on port 5000 the form gets 70536, which cut to 16 bits
        // is 5000 again and would reach the peer.
        QTest::newRow("wraps onto the peer") << 65536 << true;
        QTest::newRow("zero") << 0 << false;
        // The -1 is a mark for the text "80a", which a lenient parser would read as port 80.
        QTest::newRow("not a number") << -1 << false;
    }

    void portOutsideTheRangeIsOffline()
    {
        QFETCH(int, port);
        QFETCH(bool, abovePeer);
        FillForm();
        Edit("EditPort")
            ->setText(port < 0    ? QStringLiteral("80a")
                      : abovePeer ? QString::number(port + m_peer->Port())
                                  : QString::number(port));
        // PressTest does not demand that the session was ever busy, so a port turned down without
        // a probe passes its wait at once.
        PressTest();
        QCOMPARE(LabelText("LabelStateText"), Key("FMT_OffLine"));
        QStringList tips;
        QVERIFY(!PressNext(&tips));
        QCOMPARE(tips, QStringList{Key("FMT_OfflineDeviceTip")});
    }

    void packageSizeEditAndSliderAgree_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("slider");
        // The sizes run from 50 to 2047. Typed values outside are moved to the nearer end, so 30
        // becomes 50 and 5000 becomes 2047, and the slider must follow the corrected number.
        QTest::newRow("below") << "30"
                               << "50" << 50;
        QTest::newRow("above") << "5000"
                               << "2047" << 2047;
        QTest::newRow("inside") << "777"
                                << "777" << 777;
        QTest::newRow("smallest") << "50"
                                  << "50" << 50;
    }

    void packageSizeEditAndSliderAgree()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, slider);
        TypeInto(Edit("EditGranularity"), typed);
        QCOMPARE(Edit("EditGranularity")->text(), shown);
        QCOMPARE(Find<QSlider>("SliderGranularity")->value(), slider);
        // Only digits are taken: "1x2" is 12, raised to the smallest size.
        TypeInto(Edit("EditGranularity"), QStringLiteral("1x2"));
        QCOMPARE(Edit("EditGranularity")->text(), QStringLiteral("50"));
        // The other direction: moving the slider rewrites the edit.
        Find<QSlider>("SliderGranularity")->setValue(1234);
        QCOMPARE(Edit("EditGranularity")->text(), QStringLiteral("1234"));
    }

    void savingPathChecks()
    {
        // The device must be online first, so that only the saving path is left to refuse Next.
        TestedOnline();
        QStringList tips;
        Edit("EditOutputDir")->clear();
        QVERIFY(!PressNext(&tips));
        QCOMPARE(tips, QStringList{Key("FMT_TargetDirEmptyTip")});
        // A folder under a plain file cannot be made.
        QFile file(m_dir->filePath("plain"));
        // Opening for writing creates the file on disk, which then stands where a parent folder
        // would be needed.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        Edit("EditOutputDir")->setText(m_dir->filePath("plain/sub"));
        QVERIFY(!PressNext(&tips));
        QCOMPARE(tips, QStringList{Key("FMT_TargetDirCreateFailTip")});
        // A missing folder is made with its parents; a trailing '/' gets no second one.
        Edit("EditOutputDir")->setText(m_dir->filePath("a/b/"));
        QVERIFY(PressNext(&tips));
        QVERIFY(QFileInfo(m_dir->filePath("a/b")).isDir());
        STREAM_ITEM_INFO info;
        m_page->GetStreamItemInfo(&info);
        QCOMPARE(QString::fromUtf8(info.szDstPath), m_dir->filePath("a/b/127.0.0.1.mp4"));
    }

private:
    // Members are destroyed in reverse order, so the page would go before the peer and the peer
    // before the folder, the same order that cleanup follows.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DevicePeer> m_peer;
    std::unique_ptr<AddStreamItemDlg> m_page;

    template <typename Widget>
    Widget* Find(const char* name) const
    {
        auto* widget = m_page->findChild<Widget*>(QString::fromLatin1(name));
        if (widget == nullptr) {
            // QVERIFY expands to a bare return, which a function with a result cannot use, so a
            // missing or differently typed widget ends the program here. Callers can use the
            // pointer unchecked.
            qFatal("no widget %s", name);
        }
        return widget;
    }

    QLineEdit* Edit(const char* name) const { return Find<QLineEdit>(name); }
    QString LabelText(const char* name) const { return Find<QLabel>(name)->text(); }

    void MakePage()
    {
        m_page = std::make_unique<AddStreamItemDlg>();
        QVERIFY(m_page->InitDialog());
        m_page->show();
    }

    // The peer's address and login in the form.
    void FillForm(const QString& password = QString::fromLatin1(devicetest::kPassword))
    {
        // Channel, stream type, package size and saving folder keep the page's defaults, so the
        // record of a plain run has channel 1 and stream type 0.
        Edit("EditIpAddress")->setText(QStringLiteral("127.0.0.1"));
        Edit("EditPort")->setText(QString::number(m_peer->Port()));
        Edit("EditUsername")->setText(QString::fromLatin1(devicetest::kUser));
        Edit("EditPassword")->setText(password);
    }

    // Presses Test and waits until the probe has answered.
    void PressTest()
    {
        Find<CSkinButton>("BtnDetect")->click();
        // The macro keeps the event loop turning while it waits, which lets the answer reach the
        // page.
        QTRY_VERIFY_WITH_TIMEOUT(!m_page->GetSession()->IsBusy(), kBoundMs);
        QVERIFY(Find<CSkinButton>("BtnDetect")->isEnabled());
    }

    // Presses Next; returns whether the page let the wizard go on, and the tips it showed.
    bool PressNext(QStringList* tips)
    {
        MessageBoxCatcher catcher;
        // The page stands without its wizard here, so the check behind Next is called directly.
        // The list is overwritten on each call, so a test can pass the same one again.
        const bool ok = m_page->CheckStreamInput();
        *tips = catcher.Texts();
        return ok;
    }

    void TestedOnline()
    {
        // Unlike PressTest, this also checks the state between the click and the answer, and it
        // requires the device to end up online.
        FillForm();
        // The probe runs off the GUI thread: Test returns at once and waits for the answer.
        Find<CSkinButton>("BtnDetect")->click();
        QVERIFY(m_page->GetSession()->IsBusy());
        QVERIFY(!Find<CSkinButton>("BtnDetect")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!m_page->GetSession()->IsBusy(), kBoundMs);
        QCOMPARE(LabelText("LabelStateText"), Key("FMT_OnLine"));
    }

    void TypeInto(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->clear();
        // Real key strokes pass through the edit's input checks, which setText would bypass.
        // Return then ends the edit, and the page has its corrected value by the time the test
        // reads it.
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included below
// it.
QTEST_MAIN(AddStreamItemDlgTest)
#include "AddStreamItemDlgTest.moc"
