// CInstanceHelper: first and second instance, the running window brought forward, a stale lock.
#include <unistd.h>
#include <QLockFile>
#include <QStandardPaths>
#include <QtTest>

#include "CInstanceHelper.h"

namespace {

// Q_OBJECT gives the widget a class name of its own; without it the meta object would report
// QWidget. The tests hand this name and the title "Player" to Init.
class MainWindow : public QWidget {
    Q_OBJECT
};

// Process id and random number keep runs in parallel, and locks left by earlier runs, from sharing
// a name.
QString UniqueName()
{
    return QString("PendulaTest_%1_%2").arg(getpid()).arg(QRandomGenerator::global()->generate());
}

}  // namespace

class InstanceHelperTest : public QObject {
    Q_OBJECT

private slots:
    void initRefusesEmptyNames();
    void secondInstanceRaisesTheFirst();
    void staleLockDoesNotBlock();
    void copyHoldsNoLock();
};

void InstanceHelperTest::initRefusesEmptyNames()
{
    const QString name = UniqueName();
    CInstanceHelper helper;
    QVERIFY(helper.Init(name, "B", "C"));
    // One empty name among the three is enough for a refusal, whether it is the first or the last.
    QVERIFY(!helper.Init("x", "y", ""));
    QVERIFY(!helper.Init("", "y", "z"));
    // The earlier names are kept: the lock is made under the first name.
    QVERIFY(!helper.CheckRuning());
    CInstanceHelper other;
    QVERIFY(other.Init(name, "B", "C"));
    // The lock belongs to a helper object and not to the process, so a second helper can play the
    // second instance. The first has to stay alive for this to hold.
    QVERIFY(other.CheckRuning());
}

void InstanceHelperTest::secondInstanceRaisesTheFirst()
{
    const QString name = UniqueName();
    MainWindow window;
    window.setWindowTitle("Player");
    window.showMinimized();
    // Minimizing may take effect later. Without the wait, the check at the end could pass although
    // nothing had raised the window.
    QTRY_VERIFY(window.isMinimized());

    CInstanceHelper first;
    QVERIFY(first.Init(name, "MainWindow", "Player"));
    QVERIFY(!first.CheckRuning());
    CInstanceHelper second;
    QVERIFY(second.Init(name, "MainWindow", "Player"));
    // The same call reports the running instance and brings its window forward; the new window
    // state may need the event loop, hence the QTRY below.
    QVERIFY(second.CheckRuning());
    QTRY_VERIFY(!window.isMinimized());
    QVERIFY(window.isVisible());
}

void InstanceHelperTest::staleLockDoesNotBlock()
{
    const QString name = UniqueName();
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QVERIFY(!runtime.isEmpty());
    // A lock file left by a process that is gone.
    QFile lock(runtime + "/" + name + ".lock");
    QVERIFY(lock.open(QIODevice::WriteOnly));
    // Follows QLockFile's layout: process id, program name and host name, one to a line.
    // 0x7ffffff0 is 2147483632, above the highest id Linux hands out, so no such process runs. The
    // host must be this one, since QLockFile can look up a process only on its own machine.
    lock.write(QByteArray::number(0x7ffffff0) + "\n" +
               QCoreApplication::applicationName().toUtf8() + "\n" +
               QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    CInstanceHelper helper;
    QVERIFY(helper.Init(name, "MainWindow", "Player"));
    QVERIFY(!helper.CheckRuning());
}

void InstanceHelperTest::copyHoldsNoLock()
{
    const QString name = UniqueName();
    CInstanceHelper first;
    QVERIFY(first.Init(name, "MainWindow", "Player"));
    QVERIFY(!first.CheckRuning());
    const CInstanceHelper copy(first);
    // Copies carry the names, so probe can ask for the same lock without an Init of its own.
    CInstanceHelper probe(copy);
    QVERIFY(probe.CheckRuning());  // the copy did not take the lock from the first
}

QTEST_MAIN(InstanceHelperTest)
#include "InstanceHelperTest.moc"
