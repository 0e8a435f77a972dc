// Gathers the repaints that the video surfaces of the GUI thread ask for into one paint pass at
// most once a display refresh. A grid of windows hands over hundreds of pictures a second, each
// on its own play thread; asking for each repaint at once wakes the GUI thread as often, and on
// busy cores every wake-up waits for a core: the waits add up until pictures are replaced before
// they are painted. One shared instance, made on the GUI thread by the first surface.
#pragma once

#include <mutex>
#include <vector>

#include <QElapsedTimer>
#include <QObject>

class QWidget;

class RepaintPacer : public QObject {
    Q_OBJECT

public:
    // The time between two paint passes: a display's refresh, which shows no picture faster.
    static constexpr int kPassIntervalMs = 16;

    // GUI thread: the application's pacer, made on the first call.
    static RepaintPacer& Instance();

    // Any thread: `surface` is repainted in the next pass. Only the first request after a pass
    // wakes the GUI thread.
    void Request(QWidget* surface);
    // GUI thread: `surface` is being destroyed and is repainted no more.
    void Forget(QWidget* surface);

private:
    RepaintPacer() = default;
    void Schedule();
    void Pass();

    std::mutex m_mutex;
    std::vector<QWidget*> m_dirty;  // under m_mutex
    bool m_scheduled = false;       // under m_mutex: a pass is on its way
    QElapsedTimer m_sinceLastPass;  // GUI thread
};
