// One pulled network stream through the stream client: opens the URL, hands every piece of data
// to the registered callback on the client's thread and signals when the stream was closed.
#pragma once

#include <QObject>
#include <QString>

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
    // Only the stream client's own schemes are opened; false when the stream cannot be opened.
    bool Open(const QString& url);
    // False when there is no session or it cannot be closed.
    bool Close();

    // Whether the stream client takes the URL's scheme.
    static bool IsPullUrl(const QString& url);

signals:
    void SigNetStreamMsg(int type);

private:
    static void OnData(int32_t id, int32_t dataType, void* data, int32_t length, void* user);
    static void OnMessage(int32_t id, int32_t msgType, char* text, int32_t length, void* user);

    DataCallback m_callback = nullptr;
    void* m_user = nullptr;
    // Open and Close come from the task's thread and from the GUI thread.
    std::mutex m_mutex;
    int32_t m_id = -1;
};
