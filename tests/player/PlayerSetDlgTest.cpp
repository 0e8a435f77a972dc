// The settings dialog: the record shown and read back with its clamping, the refusal of a hot key
// that another command holds, each page's "Restore", the pages and the texts.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include "CHotKeyEdit.h"
#include "CLanguageParser.h"
#include "CPlayerSetDlg.h"
#include "CSkinButton.h"

namespace {

constexpr int kCtrlO = int(Qt::ControlModifier) | Qt::Key_O;

template <typename T>
T* Find(CPlayerSetDlg& dlg, const char* name)
{
    T* widget = dlg.findChild<T*>(name);
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

CHotKeyEdit* Editor(CPlayerSetDlg& dlg, const char* action)
{
    return Find<CHotKeyEdit>(dlg, (QByteArray("m_pHotKey_") + action).constData());
}

void Press(CHotKeyEdit* edit, bool press, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, key, modifiers, 0, 0, 0);
    QApplication::sendEvent(edit->findChild<QLineEdit*>(), &event);
}

void TypeCtrl(CHotKeyEdit* edit, int key)
{
    Press(edit, true, Qt::Key_Control, Qt::ControlModifier);
    Press(edit, true, key, Qt::ControlModifier);
    Press(edit, false, key, Qt::ControlModifier);
    Press(edit, false, Qt::Key_Control, Qt::NoModifier);
}

PlayerSetInfo Applied(CPlayerSetDlg& dlg, const PlayerSetInfo& given)
{
    dlg.SetPlayerSetInfo(&given);
    dlg.On_Apply();
    PlayerSetInfo back;
    dlg.GetPlayerSetInfo(&back);
    return back;
}

}  // namespace

class PlayerSetDlgTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void roundTrip();
    void clampedAndNormalised_data();
    void clampedAndNormalised();
    void nullRecordsAreRefused();
    void takenHotKeyIsRefused();
    void freeHotKeyIsTaken();
    void duplicatesFromTheRecordAreShown();
    void keysComeFromTheEditorsWithoutApply();
    void restoreGeneralLeavesHiddenSettings();
    void restoreCaptureAndHotKeys();
    void cancelAfterRestoreChangesNothing();
    void pagesAndHiddenBoxes();
    void texts();

private:
    CPlayerSetDlg* m_pDlg = nullptr;
};

void PlayerSetDlgTest::initTestCase()
{
    QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(1));
}

void PlayerSetDlgTest::init()
{
    m_pDlg = new CPlayerSetDlg(nullptr);
    QVERIFY(m_pDlg->Init());
}

void PlayerSetDlgTest::cleanup()
{
    delete m_pDlg;
    m_pDlg = nullptr;
}

void PlayerSetDlgTest::roundTrip()
{
    PlayerSetInfo given;
    given.nTopMode = 2;
    given.nPlayLocateMode = 0;
    given.bExitSavePlaylistFiles = true;
    given.bExitSavePlayProgress = true;
    given.bAutoAddSimilarFiles = false;
    given.bAutoShowGuide = true;
    given.bStartHardDecodeEngine = true;
    given.strCapPicFolder = "/srv/captures";
    given.nCapPicSaveType = 1;
    given.nConCapPicMode = 1;
    given.nConCapPicGap = 7;
    given.nMaxConCapPicNum = 150;
    given.nHotKeys[HOTKEY_EXIT] = int(Qt::AltModifier) | Qt::Key_F4;
    QSignalSpy applied(m_pDlg, &CPlayerSetDlg::ApplyPlayerSetting);
    const PlayerSetInfo back = Applied(*m_pDlg, given);
    QCOMPARE(applied.count(), 1);
    QCOMPARE(back.nTopMode, 2);
    QCOMPARE(back.nPlayLocateMode, 0);
    QCOMPARE(back.bExitSavePlaylistFiles, true);
    QCOMPARE(back.bExitSavePlayProgress, true);
    QCOMPARE(back.bAutoAddSimilarFiles, false);
    QCOMPARE(back.bAutoShowGuide, true);
    QCOMPARE(back.bStartHardDecodeEngine, true);
    QCOMPARE(back.strCapPicFolder, QString("/srv/captures"));
    QCOMPARE(back.nCapPicSaveType, 1);
    QCOMPARE(back.nConCapPicMode, 1);
    QCOMPARE(back.nConCapPicGap, 7);
    QCOMPARE(back.nMaxConCapPicNum, 150);
    QCOMPARE(back.nHotKeys, given.nHotKeys);
    QCOMPARE(Find<QLabel>(*m_pDlg, "m_pLabelConCapUnit")->text(), QString("Frame"));
}

void PlayerSetDlgTest::clampedAndNormalised_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("back");
    QTest::newRow("top mode 5 is never on top") << "top" << 5 << 0;
    QTest::newRow("top mode 1") << "top" << 1 << 1;
    QTest::newRow("locate mode 0") << "locate" << 0 << 0;
    QTest::newRow("locate mode 7 is by time stamp") << "locate" << 7 << 0;
    QTest::newRow("picture type 7 is JPEG") << "type" << 7 << 1;
    QTest::newRow("gap 0 rises to 1") << "gap" << 0 << 1;
    QTest::newRow("gap 150 falls to 100") << "gap" << 150 << 100;
    QTest::newRow("maximum 500 falls to 200") << "max" << 500 << 200;
    QTest::newRow("maximum -3 rises to 1") << "max" << -3 << 1;
    QTest::newRow("capture mode 9 is by frame") << "mode" << 9 << 1;
}

void PlayerSetDlgTest::clampedAndNormalised()
{
    QFETCH(QString, field);
    QFETCH(int, given);
    QFETCH(int, back);
    PlayerSetInfo info;
    int PlayerSetInfo::*member = field == "top"      ? &PlayerSetInfo::nTopMode
                                 : field == "locate" ? &PlayerSetInfo::nPlayLocateMode
                                 : field == "type"   ? &PlayerSetInfo::nCapPicSaveType
                                 : field == "gap"    ? &PlayerSetInfo::nConCapPicGap
                                 : field == "max"    ? &PlayerSetInfo::nMaxConCapPicNum
                                                     : &PlayerSetInfo::nConCapPicMode;
    info.*member = given;
    QCOMPARE(Applied(*m_pDlg, info).*member, back);
}

void PlayerSetDlgTest::nullRecordsAreRefused()
{
    QVERIFY(!m_pDlg->SetPlayerSetInfo(nullptr));
    QVERIFY(!m_pDlg->GetPlayerSetInfo(nullptr));
}

void PlayerSetDlgTest::takenHotKeyIsRefused()
{
    PlayerSetInfo info;
    m_pDlg->SetPlayerSetInfo(&info);
    CHotKeyEdit* stop = Editor(*m_pDlg, "Stop");
    const int stopKey = stop->GetKey();
    TypeCtrl(stop, Qt::Key_O);  // Ctrl+O opens files already
    QCOMPARE(stop->GetKey(), stopKey);
    QCOMPARE(Editor(*m_pDlg, "OpenFiles")->GetKey(), kCtrlO);
    PlayerSetInfo back;
    m_pDlg->GetPlayerSetInfo(&back);
    QCOMPARE(back.nHotKeys[HOTKEY_STOP], stopKey);
}

void PlayerSetDlgTest::freeHotKeyIsTaken()
{
    PlayerSetInfo info;
    m_pDlg->SetPlayerSetInfo(&info);
    CHotKeyEdit* stop = Editor(*m_pDlg, "Stop");
    TypeCtrl(stop, Qt::Key_G);
    QCOMPARE(stop->GetKey(), int(Qt::ControlModifier) | Qt::Key_G);
}

void PlayerSetDlgTest::duplicatesFromTheRecordAreShown()
{
    PlayerSetInfo info;
    info.nHotKeys[HOTKEY_STOP] = kCtrlO;
    m_pDlg->SetPlayerSetInfo(&info);
    QCOMPARE(Editor(*m_pDlg, "Stop")->GetKey(), kCtrlO);
    QCOMPARE(Editor(*m_pDlg, "OpenFiles")->GetKey(), kCtrlO);
}

void PlayerSetDlgTest::keysComeFromTheEditorsWithoutApply()
{
    PlayerSetInfo info;
    info.nConCapPicGap = 9;
    m_pDlg->SetPlayerSetInfo(&info);
    Find<QDoubleSpinBox>(*m_pDlg, "m_pSpinConCapSpace")->setValue(42);
    TypeCtrl(Editor(*m_pDlg, "Exit"), Qt::Key_E);
    PlayerSetInfo back;
    m_pDlg->GetPlayerSetInfo(&back);
    QCOMPARE(back.nConCapPicGap, 9);
    QCOMPARE(back.nHotKeys[HOTKEY_EXIT], int(Qt::ControlModifier) | Qt::Key_E);
}

void PlayerSetDlgTest::restoreGeneralLeavesHiddenSettings()
{
    PlayerSetInfo info;
    info.nTopMode = 2;
    info.nPlayLocateMode = 0;
    info.bExitSavePlayProgress = true;
    info.bAutoAddSimilarFiles = true;
    info.bAutoShowGuide = true;
    info.bStartHardDecodeEngine = true;
    m_pDlg->SetPlayerSetInfo(&info);
    Find<QPushButton>(*m_pDlg, "m_pBtnResetCommon")->click();
    QVERIFY(m_pDlg->On_OK());
    QCOMPARE(m_pDlg->result(), int(QDialog::Accepted));
    PlayerSetInfo back;
    m_pDlg->GetPlayerSetInfo(&back);
    QCOMPARE(back.nTopMode, 0);
    QCOMPARE(back.nPlayLocateMode, 1);
    QCOMPARE(back.bExitSavePlaylistFiles, true);
    QCOMPARE(back.bStartHardDecodeEngine, false);
    QCOMPARE(back.bExitSavePlayProgress, true);
    QCOMPARE(back.bAutoAddSimilarFiles, true);
    QCOMPARE(back.bAutoShowGuide, true);
}

void PlayerSetDlgTest::restoreCaptureAndHotKeys()
{
    PlayerSetInfo info;
    info.nCapPicSaveType = 0;
    info.strCapPicFolder = "/tmp/elsewhere";
    info.nConCapPicMode = 1;
    info.nConCapPicGap = 30;
    info.nMaxConCapPicNum = 10;
    info.nHotKeys.fill(0);
    m_pDlg->SetPlayerSetInfo(&info);
    Find<QPushButton>(*m_pDlg, "m_pBtnResetCapPic")->click();
    Find<QPushButton>(*m_pDlg, "m_pBtnResetHotKeys")->click();
    const PlayerSetInfo back = [&] {
        m_pDlg->On_Apply();
        PlayerSetInfo out;
        m_pDlg->GetPlayerSetInfo(&out);
        return out;
    }();
    QCOMPARE(back.nCapPicSaveType, 1);
    QVERIFY(back.strCapPicFolder.endsWith(QDir::separator()));
    QVERIFY(back.strCapPicFolder.contains("Screenshot"));
    QCOMPARE(back.nConCapPicMode, 0);
    QCOMPARE(back.nConCapPicGap, 1);
    QCOMPARE(back.nMaxConCapPicNum, 100);
    QCOMPARE(back.nHotKeys, DefaultHotKeys());
    QCOMPARE(Find<QLabel>(*m_pDlg, "m_pLabelConCapUnit")->text(), QString("Second"));
}

void PlayerSetDlgTest::cancelAfterRestoreChangesNothing()
{
    PlayerSetInfo info;
    info.nTopMode = 1;
    m_pDlg->SetPlayerSetInfo(&info);
    QSignalSpy applied(m_pDlg, &CPlayerSetDlg::ApplyPlayerSetting);
    Find<QPushButton>(*m_pDlg, "m_pBtnResetCommon")->click();
    QVERIFY(m_pDlg->On_Cancel());
    QCOMPARE(m_pDlg->result(), int(QDialog::Rejected));
    QCOMPARE(applied.count(), 0);
    PlayerSetInfo back;
    m_pDlg->GetPlayerSetInfo(&back);
    QCOMPARE(back.nTopMode, 1);
}

void PlayerSetDlgTest::pagesAndHiddenBoxes()
{
    auto* general = Find<QWidget>(*m_pDlg, "m_pCommonConfigPage");
    auto* capture = Find<QWidget>(*m_pDlg, "m_pCapPicPage");
    auto* hotKeys = Find<QWidget>(*m_pDlg, "m_pHotKeysPage");
    QVERIFY(!general->isHidden() && capture->isHidden() && hotKeys->isHidden());
    for (const char* name :
         {"m_pCheckExitSavePlayProgress", "m_pCheckAutoShowGuide", "m_pCheckAutoAddSimilarFiles"})
        QVERIFY(Find<QCheckBox>(*m_pDlg, name)->isHidden());
    Find<CSkinButton>(*m_pDlg, "m_pBtnHotKeys")->click();
    QVERIFY(general->isHidden() && capture->isHidden() && !hotKeys->isHidden());
    QVERIFY(Find<CSkinButton>(*m_pDlg, "m_pBtnHotKeys")->IsSelected());
    QVERIFY(!Find<CSkinButton>(*m_pDlg, "m_pBtnCommonConfig")->IsSelected());
    PlayerSetInfo info;
    m_pDlg->SetPlayerSetInfo(&info);  // a new opening keeps the page
    QVERIFY(!hotKeys->isHidden());
    Find<CSkinButton>(*m_pDlg, "m_pBtnCapPic")->click();
    QVERIFY(!capture->isHidden() && hotKeys->isHidden());
    QVERIFY(Find<QLineEdit>(*m_pDlg, "m_pEditSaveFolder")->isReadOnly());
}

void PlayerSetDlgTest::texts()
{
    QCOMPARE(Find<QLabel>(*m_pDlg, "m_pLabelTopMode")->text(), QString("Top Display :"));
    QCOMPARE(Find<QLabel>(*m_pDlg, "m_pLabelPlayLocateMode")->text(),
             QString("Play Locate Mode :"));
    QVERIFY(!Find<QLabel>(*m_pDlg, "m_pLabelSaveType")->text().endsWith(":"));
    auto* type = Find<QComboBox>(*m_pDlg, "m_pComboSaveType");
    QCOMPARE(type->itemText(0), QString("BMP"));
    QCOMPARE(type->itemText(1), QString("JPEG"));
    PlayerSetInfo info;
    info.nConCapPicMode = 1;
    m_pDlg->SetPlayerSetInfo(&info);
    m_pDlg->RetranslateUi(m_pDlg);  // a change of language refills the modes
    QCOMPARE(Find<QComboBox>(*m_pDlg, "m_pComboConCapMode")->currentIndex(), 0);
    QCOMPARE(Find<QLabel>(*m_pDlg, "m_pLabelConCapUnit")->text(), QString("Second"));
    QCOMPARE(Find<CSkinButton>(*m_pDlg, "m_pBtnHotKeys")->toolTip(), QString("HotKey"));
    QCOMPARE(Find<QLabel>(*m_pDlg, "m_pLabelOpenFiles")->text(), QString("Open File"));
}

QTEST_MAIN(PlayerSetDlgTest)
#include "PlayerSetDlgTest.moc"
