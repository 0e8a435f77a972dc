// One file open handed to a worker, and who owns its port when it ends. The window gives the open
// up (a close, another open) without waiting for the worker; whichever side comes second learns
// so from the one state they share: a worker that finishes a given-up open releases the port
// itself, a window that gives up a finished open owns the opened port and closes it as usual.
#pragma once

#include <atomic>
#include <cstdint>

class BackgroundFileOpen {
public:
    explicit BackgroundFileOpen(int32_t nPort) : m_nPort(nPort) {}

    int32_t Port() const { return m_nPort; }

    // The worker, before it starts: whether the window has given the open up already.
    bool IsAbandoned() const { return m_state.load() == State::Abandoned; }

    // The worker, with its outcome: true when the window will take it; false when the window has
    // given it up and the caller releases the port.
    bool Finish(bool bOpened, bool bFisheye, bool bProbed)
    {
        m_bOpened = bOpened;
        m_bFisheye = bFisheye;
        m_bProbed = bProbed;
        State expected = State::Running;
        return m_state.compare_exchange_strong(expected, State::Finished);
    }

    // The window: true when the worker will release the port; false when the open has finished and
    // its outcome (below) belongs to the window.
    bool Abandon()
    {
        State expected = State::Running;
        return m_state.compare_exchange_strong(expected, State::Abandoned);
    }

    // Valid once Finish returned true or Abandon false.
    bool Opened() const { return m_bOpened; }
    bool Fisheye() const { return m_bFisheye; }
    // Whether the fisheye marking was read from the file (not known beforehand, nor unreadable).
    bool Probed() const { return m_bProbed; }

private:
    enum class State { Running, Finished, Abandoned };

    const int32_t m_nPort;
    std::atomic<State> m_state{State::Running};
    // Written before the state turns Finished, read after it did.
    bool m_bOpened = false;
    bool m_bFisheye = false;
    bool m_bProbed = false;
};
