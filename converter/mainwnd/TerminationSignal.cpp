/*
 * Carries SIGTERM from the signal handler to the Qt event loop through a pipe. The handler only
 * writes a byte; the notifier on the read end wakes OnNoted, which emits the signal in ordinary
 * code.
 */
#include "TerminationSignal.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <QSocketNotifier>

namespace {

// The pipe the handler writes into; -1 while no instance listens.
std::atomic<int> g_writeEnd{-1};
int g_readEnd = -1;

extern "C" void NoteTermination(int /*signal*/)
{
    // write may change errno, which the interrupted code could be about to read.
    const int saved = errno;
    const char byte = 1;
    const int fd = g_writeEnd.load();
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

TerminationSignal::TerminationSignal(QObject* parent) : QObject(parent)
{
    int ends[2] = {-1, -1};
    // Non-blocking ends keep a full pipe from stalling the handler and let the draining loop end
    // once the pipe is empty.
    if (g_writeEnd.load() >= 0 || ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    g_readEnd = ends[0];
    g_writeEnd = ends[1];
    struct sigaction action {};
    action.sa_handler = &NoteTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    m_pNotifier = new QSocketNotifier(g_readEnd, QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &TerminationSignal::OnNoted);
}

TerminationSignal::~TerminationSignal()
{
    if (m_pNotifier == nullptr) {
        return;
    }
    // The default action returns before the pipe closes, so no later signal reaches the handler.
    std::signal(SIGTERM, SIG_DFL);
    const int writeEnd = g_writeEnd.exchange(-1);
    ::close(writeEnd);
    ::close(g_readEnd);
    g_readEnd = -1;
}

void TerminationSignal::OnNoted()
{
    // Draining merges signals: 20 waiting bytes are read as 16 and 4, then reported once.
    char bytes[16];
    while (::read(g_readEnd, bytes, sizeof(bytes)) > 0) {
    }
    emit SigTerminated();
}
