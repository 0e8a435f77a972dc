/*
 * Keeps a first-in, first-out list that urgent work can jump: adding a queued path again moves it
 * to the chosen end with its new key.
 */
#include "ThumbTaskList.h"

#include <algorithm>

// The caller already holds m_mutex, which is not recursive, so locking here would deadlock. One
// erase is enough, as both inserts keep paths unique.
void ThumbTaskList::RemoveLocked(const QString& path)
{
    const auto found = std::find_if(m_tasks.begin(), m_tasks.end(),
                                    [&](const ThumbTask& task) { return task.path == path; });
    if (found != m_tasks.end())
        m_tasks.erase(found);
}

bool ThumbTaskList::Append(const ThumbTask& task)
{
    QMutexLocker lock(&m_mutex);
    RemoveLocked(task.path);
    m_tasks.append(task);
    return true;
}

bool ThumbTaskList::Prepend(const ThumbTask& task)
{
    QMutexLocker lock(&m_mutex);
    RemoveLocked(task.path);
    m_tasks.prepend(task);
    return true;
}

// Does not wait for work: an empty list gives false at once.
bool ThumbTaskList::TakeFirst(ThumbTask* out)
{
    QMutexLocker lock(&m_mutex);
    if (out == nullptr || m_tasks.isEmpty())
        return false;
    *out = m_tasks.takeFirst();
    return true;
}

void ThumbTaskList::Remove(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    RemoveLocked(path);
}

void ThumbTaskList::Clear()
{
    QMutexLocker lock(&m_mutex);
    m_tasks.clear();
}

QStringList ThumbTaskList::Paths() const
{
    QMutexLocker lock(&m_mutex);
    QStringList paths;
    for (const ThumbTask& task : m_tasks)
        paths.append(task.path);
    return paths;
}
