// The continuous-capture worker of a play area: takes the queued pictures of every play window and
// writes each one to its file. Started idle by the play area's first capture run; stopped by a flag
// and joined by its owner.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include <QThread>

#include "CConCapList.h"

class CConCapThread : public QThread {
    Q_OBJECT

public:
    // Writes a node's picture to `path` (its reserved file); true on success.
    using Writer = std::function<bool(const ConCapNode& node, const QString& path)>;

    // The queue holds up to `maxQueuedBytes` of pictures; `writer` (tests) replaces the playback
    // layer's converters.
    explicit CConCapThread(QObject* parent = nullptr, int64_t maxQueuedBytes = kDefaultQueueBytes,
                           Writer writer = Writer());
    ~CConCapThread() override;

    // Any thread: queues a copy of the frame's pixels; false for a null frame or buffer.
    bool AddNode(const DisplayFrameInfo* pFrame, const QString& path, int nPicType, int nWndIndex);
    bool DelNodeByWndIndex(int nWndIndex);
    bool Stop();
    const CConCapList& GetList() const { return m_conCapList; }

    static constexpr int64_t kDefaultQueueBytes = 128LL * 1024 * 1024;

signals:
    bool Sig_ConCapPicFail(int nWndIndex);

protected:
    void run() override;

private:
    void WriteNode(const ConCapNode& node);
    static bool WriteWithLayer(const ConCapNode& node, const QString& path);

    std::atomic<bool> m_bStop{false};
    CConCapList m_conCapList;
    Writer m_writer;
};
