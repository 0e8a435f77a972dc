#include "SingleApplication.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QWidget>

namespace {

constexpr int kProbeMs = 200;
constexpr int kRequestMs = 1000;

}  // namespace

SingleApplication::SingleApplication(int& argc, char** argv, const QString& key)
    : QApplication(argc, argv), m_strKey(key)
{
    setApplicationName(m_strKey);
    const QString name = ServerName(applicationName());
    {
        QLocalSocket probe;
        probe.connectToServer(name, QIODevice::ReadWrite);
        m_bRunning = probe.waitForConnected(kProbeMs);
    }
    if (m_bRunning)
        return;
    m_pLocalServer = new QLocalServer(this);
    // Only this user may ask the running instance anything.
    m_pLocalServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_pLocalServer, &QLocalServer::newConnection, this,
            &SingleApplication::slotNewConnection);
    // Nobody answered the probe: a socket file left by an instance that crashed would keep this
    // one from listening, and every later start would run as a further instance.
    QLocalServer::removeServer(name);
    m_pLocalServer->listen(name);
}

SingleApplication::~SingleApplication()
{
    if (m_pLocalServer != nullptr) {
        m_pLocalServer->close();
        delete m_pLocalServer;
        m_pLocalServer = nullptr;
    }
}

QString SingleApplication::ServerName(const QString& key)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(key);
}

void SingleApplication::slotNewConnection()
{
    QLocalSocket* connection = m_pLocalServer->nextPendingConnection();
    if (connection == nullptr)
        return;
    // The connection itself is the request; it ends when the other side has gone.
    if (connection->state() == QLocalSocket::ConnectedState)
        connection->waitForReadyRead(kRequestMs);
    delete connection;
    if (m_pMainWindow != nullptr) {
        bringToFront(m_pMainWindow);
        m_pMainWindow->showNormal();
    }
}

void SingleApplication::bringToFront(QWidget* window)
{
    window->raise();
    window->activateWindow();
    window->setFocus(Qt::ActiveWindowFocusReason);
}
