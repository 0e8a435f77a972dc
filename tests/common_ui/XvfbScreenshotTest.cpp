// On a real X server (an Xvfb this test starts on a free display): a CustomDialog and a
// CustomMessageBox in the default skin, grabbed from the screen into the test's output folder.
#include <QApplication>
#include <QDeadlineTimer>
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

    // The X server shows the windows when it gets to painting them: grab until both are there.
    // Not blank: both title bars in their colour, the bottom rows, and text drawn in them.
    const QRgb titleBar = qRgb(0, 45, 62);
    const QRgb bottomRow = qRgb(237, 237, 237);
    QImage screen;
    QString seen;
    const auto shown = [&] {
        screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        QSet<QRgb> colours;
        for (int y = 0; y < screen.height(); y += 2)
            for (int x = 0; x < screen.width(); x += 2)
                colours.insert(screen.pixel(x, y));
        const int dialogTitle = CountColour(screen, dialog.frameGeometry(), titleBar);
        const int boxTitle = CountColour(screen, box.frameGeometry(), titleBar);
        const int dialogBottom = CountColour(screen, dialog.frameGeometry(), bottomRow);
        seen = QString("title bars %1 and %2, bottom row %3, %4 colours")
                   .arg(dialogTitle)
                   .arg(boxTitle)
                   .arg(dialogBottom)
                   .arg(colours.size());
        return dialogTitle > 2000 && boxTitle > 1000 && dialogBottom > 2000 && colours.size() > 30;
    };
    const QDeadlineTimer deadline(20000);
    bool painted = shown();
    while (!painted && !deadline.hasExpired()) {
        QTest::qWait(50);
        painted = shown();
    }

    // Saved whatever it shows, so that a failure can be looked at.
    const QString folder = qEnvironmentVariable("PENDULA_SCREENSHOT_DIR", QDir::currentPath());
    QDir().mkpath(folder);
    QVERIFY(screen.save(folder + "/custom_dialog_and_message_box.png"));
    QVERIFY2(painted, qPrintable(seen));
}

int main(int argc, char** argv)
{
    return testenv::RunOnXvfb<XvfbScreenshotTest>(argc, argv, "1024x600");
}

#include "XvfbScreenshotTest.moc"
