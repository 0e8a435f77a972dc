// On a real X server (an Xvfb this test starts): every converter dialog and wizard page shown in
// its skin and grabbed from the screen into the test's output folder, to be looked at.
#include <algorithm>
#include <utility>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include "AboutDlg.h"
#include "AddFolderItemDlg.h"
#include "AddSingleItemDlg.h"
#include "AddStreamItemDlg.h"
#include "AddTaskDlg.h"
#include "CSkinButton.h"
#include "DevicePeer.h"
#include "DeviceStreamSession.h"
#include "FakeAddSources.h"
#include "LanguageTables.h"
#include "LocalConfig.h"
#include "ParaSetWidget.h"
#include "ProgramFolder.h"
#include "ScreenColours.h"
#include "SecrytKeyDlg.h"
#include "StreamPageFactory.h"
#include "SystemSettingDlg.h"
#include "TestEnv.h"
#include "XvfbTestMain.h"

namespace {

// ShowAndGrab() counts pixels of exactly this colour to tell that the skin is painted. If the
// skin's title bar changes colour, this must change too.
const QRgb kTitleBar = qRgb(0, 45, 62);

// Shows `window`, waits until its title bar is on the screen and saves what the screen shows.
void ShowAndGrab(QWidget* window, const QString& name)
{
    window->move(20, 20);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window, 30000));
    QImage shot;
    const QDeadlineTimer deadline(30000);
    // An exposed window may not be painted yet, so the screen is grabbed again every 50 ms until
    // 2000 pixels have the title bar's colour or 30 seconds are over. A bar 500 pixels wide
    // reaches that with four full rows.
    do {
        QTest::qWait(50);
        const QRect area = window->frameGeometry();
        // Window 0 is the whole screen, and the rectangle cuts the dialog out of it. The picture
        // therefore shows what the X server displays, not what the widget would render by itself.
        shot = QGuiApplication::primaryScreen()
                   ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                   .toImage();
    } while (CountColour(shot, kTitleBar) < 2000 && !deadline.hasExpired());
    const QString folder = qEnvironmentVariable("QUINTARA_SCREENSHOT_DIR", QDir::currentPath());
    QDir().mkpath(folder);
    // Saved before the colour check, so a run that fails there still leaves its picture.
    QVERIFY(shot.save(folder + "/" + name + ".png"));
    QVERIFY2(CountColour(shot, kTitleBar) >= 2000, qPrintable(name));
}

template <typename T>
T* WithText(QWidget* in, const QString& text)
{
    // The first widget with exactly this text wins, and null means there is none. Texts are
    // compared in the current language, so callers look them up with GetLanguageText().
    for (T* widget : in->findChildren<T*>()) {
        if (widget->text() == text)
            return widget;
    }
    return nullptr;
}

// `widget` shows `text` whole (not empty, not cut) and lies wholly inside `window`.
template <typename T>
void ExpectWhollyShown(QWidget* window, T* widget, const QString& text)
{
    QVERIFY(widget != nullptr);
    const QString name = widget->objectName();
    // An empty text would fit any width, so it is refused before the width is measured.
    QVERIFY2(!text.isEmpty() && widget->text() == text, qPrintable(name));
    QVERIFY2(widget->isVisible(), qPrintable(name));
    // Compares with the width the text needs in the widget's own font: a text of 80 pixels in a
    // label of 79 fails.
    QVERIFY2(widget->width() >= widget->fontMetrics().horizontalAdvance(text), qPrintable(name));
    // A nested widget's position is relative to its parent, so it is mapped to the window before
    // the two rectangles are compared.
    const QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
    QVERIFY2(window->rect().contains(area), qPrintable(name));
}

// Where the labels of `keys` start on `page`, left to right in page coordinates.
QList<int> LabelLefts(QWidget* page, std::initializer_list<const char*> keys)
{
    QList<int> lefts;
    for (const char* key : keys) {
        const QLabel* label = WithText<QLabel>(page, GetLanguageText(key));
        // A label that is not found counts as -1, which keeps the list as long as `keys` and lets
        // the caller see the gap.
        lefts << (label != nullptr ? label->mapTo(page, QPoint(0, 0)).x() : -1);
    }
    return lefts;
}

}  // namespace

// Each test builds one dialog, brings it to the state worth seeing and passes it to ShowAndGrab(),
// which waits for the skin and writes a PNG. Several tests then check geometry or texts, which can
// be trusted only once the window is shown and laid out. The program folder, language tables and
// output folder are set once in initTestCase() and shared by all tests, while fakes or a local
// device stand in for the outside world.
class XvfbDialogsTest : public QObject {
    Q_OBJECT

private:
    // A member, so the folder outlives the single tests and is removed with the test object.
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // Another platform plugin, such as offscreen, has no X screen to grab from.
        QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
        // Must come before the first LocalConfig::GetInstance() below, so that the configuration
        // belongs to the temporary folder.
        pendula::SetProgramFolder(m_dir.path());
        LoadAllLanguageTables();
        LocalConfig::GetInstance()->SetOutputDir(m_dir.filePath("out"));
        SetCurrentLanguage(LANGUAGE_ENGLISH);
    }

    void singleFilePageAndItsPanel()
    {
        // The probe keeps working with this variable's address, so it is declared before the
        // dialog and outlives it.
        bool encrypted = false;
        AddTaskDlg dlg(AddTaskDlg::MODE_FILE);
        dlg.SetPreviewProbe(std::make_unique<FakePreviewProbe>(&encrypted));
        QVERIFY(dlg.InitDialog());
        dlg.SingleFilePage()->ChooseSourceFile(
            QString::fromStdString(testenv::Fixture("h264_aac.mp4")));
        ShowAndGrab(&dlg, "wizard_single_file_page");
        dlg.OnBtnNextClicked();
        QCOMPARE(dlg.GetStep(), 1);
        ShowAndGrab(&dlg, "wizard_parameter_panel");
        // The format row starts where the prompt box does, clear of the page's edge, and its
        // label shows the whole text.
        QWidget* panel = dlg.ParameterPanel();
        // Both positions are mapped to the panel, since the label and the box may have different
        // parents.
        QCOMPARE(LabelLefts(panel, {"FMT_TargetFormat"}).front(),
                 panel->findChild<QWidget*>("PromptContainer")->mapTo(panel, QPoint(0, 0)).x());
        ExpectWhollyShown(panel, WithText<QLabel>(panel, GetLanguageText("FMT_TargetFormat")),
                          GetLanguageText("FMT_TargetFormat"));
    }

    void copyListOnThePanel()
    {
        AddTaskDlg dlg(AddTaskDlg::MODE_MODIFY);
        QVERIFY(dlg.InitDialog());
        std::vector<ITEM_INFO> files = {MakeRecord("a_long_recording_name_of_a_camera.ps", 1),
                                        MakeRecord("b.ps", 1)};
        // The vector value-initialises its record, so the fields not set below are zero.
        std::vector<STREAM_ITEM_INFO> streams(1);
        qstrcpy(streams[0].szIpAddress, "192.168.1.64");
        streams[0].nPort = 8000;
        streams[0].nChannel = 1;
        dlg.SetExistingTasks(&files, &streams);
        // Shown before the click because isVisible() is true only when the parents are visible
        // too. ShowAndGrab() showing it again does no harm.
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg, 30000));
        WithText<QPushButton>(dlg.ParameterPanel(), GetLanguageText("FMT_Copy"))->click();
        QVERIFY(dlg.ParameterPanel()->findChild<QListWidget*>()->isVisible());
        ShowAndGrab(&dlg, "wizard_edit_mode_copy_list");
    }

    void folderPage()
    {
        auto worker = std::make_unique<FakeImportWorker>();
        // The records are put in while the test still owns the worker; after the move the dialog
        // has it.
        for (int i = 0; i < 7; ++i)
            worker->found.push_back(MakeRecord("x.ps", 1));
        AddTaskDlg dlg(AddTaskDlg::MODE_FOLDER);
        dlg.SetImportWorker(std::move(worker));
        QVERIFY(dlg.InitDialog());
        ShowAndGrab(&dlg, "wizard_folder_page");
    }

    // The real device page after a Test against a device: the state and the stream's codecs are
    // on the page before it is grabbed.
    void streamPageAfterTest()
    {
        // Declared before the dialog, so the device is still there when the dialog and its session
        // are destroyed.
        devicetest::DevicePeer device;
        QVERIFY(device.Started());
        AddTaskDlg dlg(AddTaskDlg::MODE_STREAM);
        dlg.SetStreamPage(MakeStreamPage());
        QVERIFY(dlg.InitDialog());
        auto* page = dlg.findChild<AddStreamItemDlg*>();
        QVERIFY(page != nullptr);
        // Fields are found by object name, so renaming one in the page means renaming it here.
        const std::pair<const char*, QString> form[] = {
            {"EditIpAddress", QStringLiteral("127.0.0.1")},
            {"EditPort", QString::number(device.Port())},
            {"EditUsername", QString::fromLatin1(devicetest::kUser)},
            {"EditPassword", QString::fromLatin1(devicetest::kPassword)}};
        for (const auto& [name, text] : form)
            page->findChild<QLineEdit*>(name)->setText(text);
        page->findChild<CSkinButton*>("BtnDetect")->click();
        // The test of the device runs on after the click. Waiting this way keeps the event loop
        // turning, so the answers can arrive and fill the labels.
        QTRY_VERIFY_WITH_TIMEOUT(!page->GetSession()->IsBusy(), devicetest::kBoundMs);
        QCOMPARE(page->findChild<QLabel*>("LabelStateText")->text(), GetLanguageText("FMT_OnLine"));
        QVERIFY(!page->findChild<QLabel*>("LabelVideoValue")->text().isEmpty());
        const QList<QLabel*> info =
            page->findChild<QWidget*>("DeviceInfoContainer")->findChildren<QLabel*>();
        QVERIFY2(std::any_of(info.begin(), info.end(),
                             [](const QLabel* label) { return !label->pixmap().isNull(); }),
                 "the Online state shows its mark");
        ShowAndGrab(&dlg, "wizard_stream_mode");
        // The device box's labels stand in one column.
        const QList<int> lefts =
            LabelLefts(page, {"FMT_State", "FMT_SystemType", "FMT_VideoType", "FMT_AudioType"});
        // Needed before the comparison: four missing labels would all be -1 and look like one
        // straight column.
        QVERIFY(lefts.front() >= 0);
        QCOMPARE(lefts, QList<int>(lefts.size(), lefts.front()));
    }

    // The title, the file's whole name, the prompt and both buttons are readable inside the
    // dialog, and the key typed is masked.
    void keyDialog()
    {
        const QString file = QStringLiteral("camera01_20260101.ps");
        SecrytKeyDlg dlg;
        dlg.SetFileName(file);
        auto* key = dlg.findChild<QLineEdit*>("editKeyValue");
        key->setText("secret");
        ShowAndGrab(&dlg, "secret_key_dialog");
        const std::pair<const char*, QString> labels[] = {
            {"labSecretKey", GetLanguageText("FMT_SetSecretKey")},
            {"labName", GetLanguageText("FMT_FileName")},
            {"labFileName", file},
            {"labEnterKey", GetLanguageText("FMT_PleaseEnterSecretKey")}};
        // Runs after ShowAndGrab(), as visibility and final sizes are not settled before the
        // dialog is shown.
        for (const auto& [name, text] : labels)
            ExpectWhollyShown(&dlg, dlg.findChild<QLabel*>(name), text);
        const std::pair<const char*, QString> buttons[] = {
            {"btnEnsure", GetLanguageText("FMT_OK")}, {"btnCancel", GetLanguageText("FMT_Cancel")}};
        for (const auto& [name, text] : buttons)
            ExpectWhollyShown(&dlg, dlg.findChild<QPushButton*>(name), text);
        // Password mode masks the display alone; text() would still return the key, so the mode
        // itself is checked.
        QCOMPARE(key->echoMode(), QLineEdit::Password);
        QVERIFY(key->isVisible());
        QVERIFY(dlg.rect().contains(QRect(key->mapTo(&dlg, QPoint(0, 0)), key->size())));
    }

    void settingsDialog()
    {
        SystemSettingDlg dlg;
        QVERIFY(dlg.InitDialog());
        ShowAndGrab(&dlg, "system_setting_dialog");
    }

    void aboutDialog()
    {
        AboutDlg dlg;
        QVERIFY(dlg.InitDialog());
        ShowAndGrab(&dlg, "about_dialog");
    }
};

int main(int argc, char** argv)
{
    // The X server has to run before QApplication connects to it, so a runner takes the place of
    // QTEST_MAIN. The screen size limits the dialogs: placed at x 20, one wider than 1004 pixels
    // would be cut in its picture.
    return testenv::RunOnXvfb<XvfbDialogsTest>(argc, argv, "1024x768");
}

#include "XvfbDialogsTest.moc"
