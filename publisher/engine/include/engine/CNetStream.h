// One pulled network stream through the stream client: opens the URL, hands every piece of data
// to the registered callback on the client's thread and signals when the stream was closed.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>

class CNetStream : public QObject {
    Q_OBJECT

public:
    // (session id, data type, data, length, user); on the stream client's thread.
    using DataCallback = void (*)(int32_t, int32_t, void*, int32_t, void*);

    CNetStream();
    ~CNetStream() override;

    void SetDataCallback(DataCallback callback, void* user);
    // Only the stream client's own schemes are opened; false when the stream cannot be opened or
    // the open was cancelled. Blocks until then, at most the open time-out; the task's thread.
    bool Open(const QString& url);
    // The stream client's result of the last open: 0 or why it failed (an RvlError).
    int32_t OpenResult() const;
    // An open in progress fails at once, and no later one starts; never waits for the network,
    // any thread.
    void CancelOpen();
    // False when there is no session or it cannot be closed. The task's thread.
    bool Close();
    // Whether the stream that was lost (message 2) went silent with its connection still open, as
    // a camera that hangs or whose link was cut; false when its connection closed. Any thread.
    bool FellSilent() const;

    // Whether the stream client takes the URL's scheme.
    static bool IsPullUrl(const QString& url);
    // How long an open waits for the source to answer, for every stream opened after the call.
    static void SetOpenTimeout(int ms);

signals:
    void SigNetStreamMsg(int type);

private:
    static void OnData(int32_t id, int32_t dataType, void* data, int32_t length, void* user);
    static void OnMessage(int32_t id, int32_t msgType, char* text, int32_t length, void* user);

    DataCallback m_callback = nullptr;
    void* m_user = nullptr;
    // Guards the id and the states below, never held while the stream client works: a cancel
    // from the GUI thread must not wait for an open on the task's thread.
    std::mutex m_mutex;
    int32_t m_id = -1;
    bool m_opening = false;
    bool m_cancelled = false;
    // The stream client's result of the last open; written by Open only, read after it on the
    // same thread.
    int32_t m_openResult = 0;
    std::atomic<bool> m_fellSilent{false};
};
