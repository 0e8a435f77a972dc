// On a real X server (an Xvfb this test starts on a free display): a CustomDialog and a
// CustomMessageBox in the default skin, grabbed from the screen into the test's output folder.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QtTest>

#include "CLanguageParser.h"
#include "CustomDialog.h"
#include "CustomMessageBox.h"
#include "XvfbTestMain.h"

namespace {

int CountColour(const QImage& image, const QRect& area, QRgb colour)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += (image.pixel(x, y) & 0xffffff) == (colour & 0xffffff) ? 1 : 0;
    return count;
}

}  // namespace

class XvfbScreenshotTest : public QObject {
    Q_OBJECT

private slots:
    void skinnedDialogAndMessageBoxReachTheScreen();
};

void XvfbScreenshotTest::skinnedDialogAndMessageBoxReachTheScreen()
{
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(1));

    CustomDialog dialog;
    QVERIFY(dialog.SetupUI(&dialog));
    auto* content = new QVBoxLayout(dialog.GetClientWidget());
    auto* label = new QLabel("The client area of a CustomDialog", dialog.GetClientWidget());
    label->setStyleSheet("color: rgb(73,73,73);");
    label->setAlignment(Qt::AlignCenter);
    content->addWidget(label);
    QVERIFY(dialog.InitBkgs());
    QVERIFY(dialog.ConnectSignals());
    dialog.ReTranslateUI(&dialog);
    QVERIFY(dialog.SetTitleText("Pendula CustomDialog"));
    dialog.setStyleSheet("CustomDialog{background: rgb(248,248,248);}");
    dialog.setGeometry(40, 60, 440, 260);
    dialog.show();

    CustomMessageBox box("Information", "Delete the selected tasks?", nullptr, 2);
    box.move(540, 120);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QTest::qWait(300);

    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QString folder = qEnvironmentVariable("PENDULA_SCREENSHOT_DIR", QDir::currentPath());
    QDir().mkpath(folder);
    QVERIFY(screen.save(folder + "/custom_dialog_and_message_box.png"));

    // Not blank: both title bars in their colour, the bottom rows, and text drawn in them.
    const QRgb titleBar = qRgb(0, 45, 62);
    const QRgb bottomRow = qRgb(237, 237, 237);
    QVERIFY(CountColour(screen, dialog.frameGeometry(), titleBar) > 2000);
    QVERIFY(CountColour(screen, box.frameGeometry(), titleBar) > 1000);
    QVERIFY(CountColour(screen, dialog.frameGeometry(), bottomRow) > 2000);
    QSet<QRgb> colours;
    for (int y = 0; y < screen.height(); y += 2)
        for (int x = 0; x < screen.width(); x += 2)
            colours.insert(screen.pixel(x, y));
    QVERIFY2(colours.size() > 30, qPrintable(QString::number(colours.size())));
}

int main(int argc, char** argv)
{
    return testenv::RunOnXvfb<XvfbScreenshotTest>(argc, argv, "1024x600");
}

#include "XvfbScreenshotTest.moc"
