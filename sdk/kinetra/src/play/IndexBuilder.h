// Builds a file's FrameIndex on its own worker thread, reading the file a second time without
// decoding. Owned by the port; Cancel (or the destructor) stops and joins the worker, so the
// completion call never runs after it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "play/FrameIndex.h"

namespace kinetra {

class IndexBuilder {
public:
    // `done` runs on the worker after the index is published.
    IndexBuilder(std::string path, int64_t startOffset, std::string formatName,
                 std::function<void()> done);
    ~IndexBuilder();
    IndexBuilder(const IndexBuilder&) = delete;
    IndexBuilder& operator=(const IndexBuilder&) = delete;

    // Starts the worker, once the owner can take the completion call.
    void Start();
    void Cancel();
    // Null until the index is complete.
    std::shared_ptr<const FrameIndex> Index() const;
    bool IsWorkerThread() const;

private:
    void Run();

    const std::string m_path;
    const int64_t m_startOffset;
    const std::string m_formatName;
    const std::function<void()> m_done;

    std::atomic<bool> m_cancel{false};
    mutable std::mutex m_mutex;
    std::shared_ptr<const FrameIndex> m_index;
    std::thread m_thread;
};

}  // namespace kinetra
