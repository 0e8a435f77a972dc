// The single-instance check: the first instance of a program for this user holds a lock file and
// listens on a local socket in the user's runtime folder; a later instance finds the lock held,
// asks the first one to bring its main window forward and is told to stop. GUI thread.
#pragma once

#include <memory>

#include <QString>

class QLocalServer;
class QLockFile;

class CInstanceHelper {
public:
    CInstanceHelper();
    // A copy takes the names but holds no lock.
    CInstanceHelper(const CInstanceHelper& other);
    CInstanceHelper& operator=(const CInstanceHelper& other);
    ~CInstanceHelper();

    // The instance name (lock and socket), and the class name and title of the main window that a
    // later start brings forward. False, changing nothing, when any is empty.
    bool Init(QString semaphoreName, QString wndClass, QString wndTitle);
    // True when another instance of this user runs (its window was asked to come forward);
    // false when this is the first instance, which then keeps the lock while it lives. A lock
    // left by a crashed instance does not count.
    bool CheckRuning();

private:
    QString LockPath() const;
    QString SocketName() const;
    void Listen();
    void OnRaiseRequest();

    QString m_strSemaphoreName;
    QString m_strWndClass;
    QString m_strWndTitle;
    std::unique_ptr<QLockFile> m_hSemaphore;
    std::unique_ptr<QLocalServer> m_pServer;
};
