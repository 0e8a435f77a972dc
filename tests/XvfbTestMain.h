// Runs a QtTest object on a real X server: an Xvfb started on a display it picks itself (reported
// on the descriptor -displayfd names), stopped when the test ends, however it ends. For tests that
// grab the screen.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QtTest>

#include "EndsWithTest.h"

namespace testenv {

// Generous: on a loaded machine the server compiles its keymap slowly.
constexpr int kXvfbWaitMs = 30000;

inline QByteArray StartXvfb(QProcess& server, const QString& screenSize)
{
    const pid_t test = getpid();
    server.setChildProcessModifier([test] { EndWithTest(test); });
    server.start("Xvfb",
                 {"-displayfd", "1", "-screen", "0", screenSize + "x24", "-nolisten", "tcp"});
    if (!server.waitForStarted(kXvfbWaitMs))
        return QByteArray();
    QDeadlineTimer deadline(kXvfbWaitMs);
    QByteArray number;
    while (!deadline.hasExpired() && !number.endsWith('\n')) {
        if (server.state() != QProcess::Running)
            return QByteArray();
        server.waitForReadyRead(50);
        number += server.readAllStandardOutput();
    }
    return number.endsWith('\n') ? ":" + number.trimmed() : QByteArray();
}

// Runs `body` inside a QApplication on its own Xvfb; its result, or 1 when Xvfb did not start.
template <typename Body>
int RunWithXvfb(int argc, char** argv, const QString& screenSize, Body body)
{
    QProcess server;
    const QByteArray display = StartXvfb(server, screenSize);
    if (display.isEmpty()) {
        qCritical("Xvfb did not start");
        return 1;
    }
    qputenv("DISPLAY", display);
    qputenv("QT_QPA_PLATFORM", "xcb");
    int result = 1;
    {
        QApplication app(argc, argv);
        result = body();
    }
    server.terminate();
    if (!server.waitForFinished(kXvfbWaitMs))
        server.kill();
    return result;
}

template <typename TestObject>
int RunOnXvfb(int argc, char** argv, const QString& screenSize)
{
    return RunWithXvfb(argc, argv, screenSize, [argc, argv] {
        TestObject test;
        return QTest::qExec(&test, argc, argv);
    });
}

}  // namespace testenv
