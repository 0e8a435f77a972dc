// The publisher's application object, which also keeps the program to one instance per user: it
// probes for a running instance's local server and, when none answers, becomes that server. A
// later start connects, which alone asks the first instance to bring its main window forward, and
// ends. The server lives in the user's runtime folder and admits only this user. GUI thread.
#pragma once

#include <QApplication>
#include <QString>

class QLocalServer;
class QWidget;

class SingleApplication : public QApplication {
    Q_OBJECT

public:
    SingleApplication(int& argc, char** argv, const QString& key);
    ~SingleApplication() override;

    bool alreadyRunning() const { return m_bRunning; }
    void setMainWindow(QWidget* window) { m_pMainWindow = window; }
    // The full name of the local server of `key` for this user.
    static QString ServerName(const QString& key);

private slots:
    void slotNewConnection();

private:
    // Raises and activates the window and gives it the keyboard focus.
    static void bringToFront(QWidget* window);

    bool m_bRunning = false;
    QString m_strKey;
    QLocalServer* m_pLocalServer = nullptr;
    QWidget* m_pMainWindow = nullptr;
};
