#include "LibraryPoster.h"

#include <utility>

#include <QMetaObject>
#include <QObject>

LibraryPoster::LibraryPoster(QObject& receiver) : m_receiver(receiver) {}

void LibraryPoster::Post(std::function<void()> fn)
{
    PostFor(Opening(), std::move(fn));
}

void LibraryPoster::PostFor(unsigned generation, std::function<void()> fn)
{
    // The queued event owns the call object Qt allocates; the analyzer cannot see that hand-over.
    QMetaObject::invokeMethod(  // NOLINT(clang-analyzer-cplusplus.NewDeleteLeaks)
        &m_receiver,
        [this, generation, fn = std::move(fn)]() {
            if (generation == m_nGeneration.load())
                fn();
        },
        Qt::QueuedConnection);
}

void LibraryPoster::EndOpening()
{
    ++m_nGeneration;
}
