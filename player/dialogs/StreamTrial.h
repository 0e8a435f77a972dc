// The open-URL dialog's trial connection through the stream client: create a session, set the
// time limit (and, for RTSP, the transmit mode), open, close. It runs on a worker thread so the
// player's windows keep going; Cancel closes the session, which ends the open at once. The result
// reaches the owner's thread as Sig_Finished. Construct, start and cancel on one thread (the GUI
// thread); the destructor cancels and waits for the worker.
#pragma once

#include <cstdint>
#include <mutex>
#include <thread>

#include <QObject>
#include <QString>

class StreamTrial : public QObject {
    Q_OBJECT

public:
    // The stream client's time limit for each request of the trial.
    static constexpr int32_t kTimeoutMs = 5000;

    explicit StreamTrial(QObject* parent = nullptr);
    ~StreamTrial() override;

    // The trial itself, on the calling thread: 0 when the stream opened, -1 for bad arguments or no
    // session, else the stream client's error code.
    static int32_t Run(const QString& url, int transmitMode, int port, StreamTrial* cancelSource);

    // Starts a trial on the worker; false while one is running.
    bool Start(const QString& url, int transmitMode, int port);
    bool IsRunning() const { return m_bRunning; }
    // Closes the running trial's session; its result is then dropped (no Sig_Finished).
    void Cancel();

signals:
    void Sig_Finished(int result);

private slots:
    void On_WorkerDone();

private:
    // The session the worker opens, so that Cancel can close it; false when cancelled already.
    bool Publish(int32_t session);
    void Withdraw();
    void JoinWorker();

    std::mutex m_mutex;
    int32_t m_nSession = -1;
    bool m_bCancelled = false;
    int32_t m_nResult = 0;
    bool m_bRunning = false;
    std::thread m_worker;
};
