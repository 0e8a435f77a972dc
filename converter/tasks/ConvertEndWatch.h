// Watches a running file conversion on a thread of its own and reports its end once, so the
// queue starts its next task as soon as one ends, without the GUI thread polling the layer at a
// high rate. Owned by FileConvertProcess, which starts it after a conversion has started and
// stops it (joining the thread at once) before the conversion is stopped.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class ConvertEndWatch {
public:
    ConvertEndWatch() = default;
    ~ConvertEndWatch();
    ConvertEndWatch(const ConvertEndWatch&) = delete;
    ConvertEndWatch& operator=(const ConvertEndWatch&) = delete;

    // `hasEnded` says whether the conversion has ended (done or failed); it runs on the watch's
    // thread. `ended` runs there once when it first says so, then the watch idles.
    void Start(std::function<bool()> hasEnded, std::function<void()> ended);
    // Returns once the watch's thread has ended; no callback runs after it.
    void Stop();

private:
    void Run();

    std::function<bool()> m_hasEnded;
    std::function<void()> m_ended;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};
