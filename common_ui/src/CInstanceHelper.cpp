/*
 * Keeps one running copy of a program per user by means of a lock file, and lets a later start ask
 * that copy to bring its window forward. CheckRuning tries the lock: the winner keeps it and
 * listens on a local socket, while a loser writes a one-line request to that socket and reports
 * true. Lock and socket paths both come from the semaphore name, so Init has to run before
 * CheckRuning. The window class and title matter later, when a request arrives and the matching
 * top-level windows are raised.
 */
#include "CInstanceHelper.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QWidget>

namespace {

constexpr int kConnectMilliseconds = 1000;
const QByteArray kRaiseRequest = "raise\n";

// Names become file names: anything but letters, digits, '-' and '_' is replaced.
QString SafeName(const QString& name)
{
    // Letters of any script stay, so "Player/1.0" becomes "Player_1_0". Names that differ only in
    // replaced characters end up the same.
    QString safe;
    for (const QChar c : name)
        safe += (c.isLetterOrNumber() || c == '-' || c == '_') ? c : QChar('_');
    return safe;
}

QString UserRuntimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // The temp folder is shared between users, so the user id in the name keeps their locks and
    // sockets apart.
    if (folder.isEmpty())
        folder = QDir::tempPath() + "/runtime-" + QString::number(getuid());
    QDir().mkpath(folder);
    return folder;
}

// Only the same user may ask this instance for anything.
bool PeerIsThisUser(const QLocalSocket* socket)
{
    // The kernel supplies the peer's user id, not the client. A failed query counts as a different
    // user.
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    return getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED,
                      &credentials, &length) == 0 &&
           credentials.uid == getuid();
}

}  // namespace

CInstanceHelper::CInstanceHelper() = default;

// A copy takes the names alone; the lock and the server stay with the source object.
CInstanceHelper::CInstanceHelper(const CInstanceHelper& other)
    : m_strSemaphoreName(other.m_strSemaphoreName),
      m_strWndClass(other.m_strWndClass),
      m_strWndTitle(other.m_strWndTitle)
{
}

CInstanceHelper& CInstanceHelper::operator=(const CInstanceHelper& other)
{
    if (this != &other) {
        m_strSemaphoreName = other.m_strSemaphoreName;
        m_strWndClass = other.m_strWndClass;
        m_strWndTitle = other.m_strWndTitle;
    }
    return *this;
}

CInstanceHelper::~CInstanceHelper() = default;

bool CInstanceHelper::Init(QString semaphoreName, QString wndClass, QString wndTitle)
{
    if (semaphoreName.isEmpty() || wndClass.isEmpty() || wndTitle.isEmpty())
        return false;
    m_strSemaphoreName = semaphoreName;
    m_strWndClass = wndClass;
    m_strWndTitle = wndTitle;
    return true;
}

QString CInstanceHelper::LockPath() const
{
    return UserRuntimeFolder() + "/" + SafeName(m_strSemaphoreName) + ".lock";
}

QString CInstanceHelper::SocketName() const
{
    return UserRuntimeFolder() + "/" + SafeName(m_strSemaphoreName) + ".sock";
}

bool CInstanceHelper::CheckRuning()
{
    if (m_hSemaphore)
        return false;  // this object is the first instance already
    auto lock = std::make_unique<QLockFile>(LockPath());
    // QLockFile removes a lock whose process is gone, so a crash does not block later starts.
    if (lock->tryLock(0)) {
        // The lock is stored before listening because Listen deletes the socket file at that path,
        // which is right only for the holder of the lock.
        m_hSemaphore = std::move(lock);
        Listen();
        return false;
    }
    if (lock->error() != QLockFile::LockFailedError)
        return false;  // no lock can be made here: run rather than refuse to start
    QLocalSocket socket;
    socket.connectToServer(SocketName());
    if (socket.waitForConnected(kConnectMilliseconds)) {
        socket.write(kRaiseRequest);
        socket.waitForBytesWritten(kConnectMilliseconds);
    }
    // True even when the request did not get through: the lock alone decides that another instance
    // runs.
    return true;
}

void CInstanceHelper::Listen()
{
    m_pServer = std::make_unique<QLocalServer>();
    m_pServer->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(SocketName());  // a socket file left by a crashed instance
    // On failure the lock is still held, so this stays the first instance; it just cannot be asked
    // to raise its window.
    if (!m_pServer->listen(SocketName())) {
        m_pServer.reset();
        return;
    }
    QObject::connect(m_pServer.get(), &QLocalServer::newConnection, m_pServer.get(),
                     [this] { OnRaiseRequest(); });
}

void CInstanceHelper::OnRaiseRequest()
{
    while (QLocalSocket* socket = m_pServer->nextPendingConnection()) {
        socket->setParent(m_pServer.get());
        // Connected before the peer check, so that a refused socket is released as well.
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsThisUser(socket)) {
            socket->abort();
            continue;
        }
        QObject::connect(socket, &QLocalSocket::readyRead, m_pServer.get(), [this, socket] {
            // Data can arrive in pieces, so nothing is read until the newline that ends the
            // request is there.
            if (!socket->canReadLine() || socket->readLine(64) != kRaiseRequest)
                return;
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (window->windowTitle() != m_strWndTitle ||
                    QString::fromLatin1(window->metaObject()->className()) != m_strWndClass)
                    continue;
                if (window->isMinimized())
                    window->showNormal();
                window->show();
                window->raise();
                window->activateWindow();
            }
        });
    }
}
