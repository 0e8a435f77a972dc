// For tests on a real X server with a window manager (an Xvfb and an openbox the test starts):
// where the X server really shows a window, whether the manager has taken it on, a real pointer
// click, and the run of a test object with the manager beside it.
#pragma once

#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QWindow>

#include "XvfbTestMain.h"

namespace testenv {

constexpr int kWindowManagerBoundMs = 30000;

inline QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(kWindowManagerBoundMs);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// Where the X server shows the window (a null rectangle when it shows none).
inline QRect ShownGeometry(const QWidget* window)
{
    const QString shell =
        RunTool("xdotool", {"getwindowgeometry", "--shell", QString::number(window->winId())});
    auto value = [&shell](const char* name) {
        const QRegularExpression line(QStringLiteral("^%1=(-?\\d+)$").arg(name),
                                      QRegularExpression::MultilineOption);
        return line.match(shell).captured(1).toInt();
    };
    return QRect(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
}

// The window manager has taken the window on: it is shown where the manager placed it.
inline bool IsManaged(const QWidget* window)
{
    return window->windowHandle() != nullptr && window->windowHandle()->isExposed() &&
           RunTool("xprop", {"-id", QString::number(window->winId()), "_NET_FRAME_EXTENTS"})
               .contains(QLatin1Char('='));
}

// A real press and release at a point of the screen.
inline void ClickOnScreen(const QPoint& point)
{
    RunTool("xdotool",
            {"mousemove", QString::number(point.x()), QString::number(point.y()), "click", "1"});
}

// Runs `body` inside a QApplication on its own Xvfb with an openbox beside it; its result, or 1
// when either did not start.
template <typename Body>
int RunWithWindowManager(int argc, char** argv, const QString& screenSize, Body body)
{
    return RunWithXvfb(argc, argv, screenSize, [&body] {
        QProcess windowManager;
        windowManager.start("openbox", {});
        if (!windowManager.waitForStarted(kWindowManagerBoundMs)) {
            qCritical("openbox did not start");
            return 1;
        }
        const int result = body();
        windowManager.terminate();
        windowManager.waitForFinished(kWindowManagerBoundMs);
        return result;
    });
}

}  // namespace testenv
