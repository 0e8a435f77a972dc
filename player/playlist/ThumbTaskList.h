// The thumbnail worker's queue of files to examine, one task per path. Every operation locks the
// queue's own mutex; any thread.
#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

struct ThumbTask {
    QString path;  // '/' separators
    QString key;   // decryption key, may be empty
};

class ThumbTaskList {
public:
    // Both drop an earlier task of the same path first.
    bool Append(const ThumbTask& task);
    bool Prepend(const ThumbTask& task);
    bool TakeFirst(ThumbTask* out);
    void Remove(const QString& path);
    void Clear();
    // The queued paths in order.
    QStringList Paths() const;

private:
    void RemoveLocked(const QString& path);

    mutable QMutex m_mutex;
    QList<ThumbTask> m_tasks;
};
