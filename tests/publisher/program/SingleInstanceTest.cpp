// One publisher per user: a second start raises the first one's window and ends with 0, also when
// a crashed instance left its socket file behind.
#include <gtest/gtest.h>

#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

#include "EngineTestKit.h"
#include "SingleApplication.h"
#include "TestEnv.h"

using enginetest::WaitUntil;

namespace {

// The runtime folder of the test's "user", set before the application exists.
QString UseRuntimeFolder()
{
    static QTemporaryDir folder;
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", folder.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return folder.path();
}

std::unique_ptr<SingleApplication> MakeApp()
{
    static int argc = 1;
    static char name[] = "Sendaro";
    static char* argv[] = {name, nullptr};
    return std::make_unique<SingleApplication>(argc, argv, QStringLiteral("Sendaro"));
}

TEST(SingleInstanceTest, SecondStartRaisesTheFirstAndEnds)
{
    UseRuntimeFolder();
    const auto app = MakeApp();
    ASSERT_FALSE(app->alreadyRunning());
    QWidget window;
    window.setWindowTitle("first");
    app->setMainWindow(&window);
    window.showMinimized();
    ASSERT_TRUE(window.isMinimized());

    QProcess second;
    // Its arguments change nothing in the first instance.
    second.start(QString::fromStdString(testenv::BinDir()) + "/Sendaro", {"0", "x", "5"});
    ASSERT_TRUE(second.waitForStarted(60000));
    ASSERT_TRUE(WaitUntil([&] { return second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return !window.isMinimized() && window.isVisible(); }));
    EXPECT_EQ(window.windowTitle(), "first");
}

TEST(SingleInstanceTest, StaleSocketFileDoesNotKeepTheFirstFromListening)
{
    UseRuntimeFolder();
    const QString name = SingleApplication::ServerName("Sendaro");
    QFile stale(name);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    const auto app = MakeApp();
    EXPECT_FALSE(app->alreadyRunning());
    QLocalSocket probe;
    probe.connectToServer(name);
    EXPECT_TRUE(probe.waitForConnected(60000)) << probe.errorString().toStdString();
    // Only this user may connect.
    EXPECT_EQ(QFile::permissions(name) & (QFile::ReadOther | QFile::WriteOther), 0);
}

}  // namespace
