// Hands calls from the layers' threads to the GUI thread of one window, for the opening they belong
// to: a call posted before the window stopped or closed what it had open is dropped on arrival.
// Post from any thread; EndOpening and the calls themselves run on the GUI thread.
#pragma once

#include <atomic>
#include <functional>

class QObject;

class LibraryPoster {
public:
    explicit LibraryPoster(QObject& receiver);

    // Runs `fn` on the receiver's thread unless the opening has ended meanwhile; a destroyed
    // receiver takes its queued calls with it.
    void Post(std::function<void()> fn);
    // The opening now, and a post for an opening taken earlier: work asked before a stop or
    // close and done after it is dropped on arrival too.
    unsigned Opening() const { return m_nGeneration.load(); }
    void PostFor(unsigned nOpening, std::function<void()> fn);
    void EndOpening();

private:
    QObject& m_receiver;
    std::atomic<unsigned> m_nGeneration{0};
};
