// Builds a file's FrameIndex on its own worker thread, reading the file a second time without
// decoding, and keeps it up with a file still being written: once complete, it looks at the file's
// size and indexes the part the file gained, publishing a new index each time. Owned by the port;
// Cancel (or the destructor) stops and joins the worker, so the completion call never runs after
// it. While held, the worker reads no further (nor opens the
// file, if it has not yet): a play that starts waits for no index for its first picture, and
// reading the whole file beside it would take the cores that picture needs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "input/Demuxer.h"
#include "play/FrameIndex.h"

namespace kinetra {

class IndexBuilder {
public:
    // `probe` is what the port's own opening learnt about the file; `done` runs on the worker
    // each time an index is published.
    IndexBuilder(std::string path, int64_t startOffset, std::string formatName, VideoProbe probe,
                 std::function<void()> done);
    ~IndexBuilder();
    IndexBuilder(const IndexBuilder&) = delete;
    IndexBuilder& operator=(const IndexBuilder&) = delete;

    // Starts the worker, once the owner can take the completion call.
    void Start();
    void Cancel();
    // Holding is counted: the worker goes on once every Hold has had its Release.
    void Hold();
    void Release();
    // Null until the index reached the file's end once; then the newest.
    std::shared_ptr<const FrameIndex> Index() const;
    bool IsWorkerThread() const;

private:
    void Run();
    // Null when the file or its video cannot be read.
    std::unique_ptr<Demuxer> OpenDemuxer() const;
    // False once cancelled.
    bool WaitWhileHeld();
    // Until the file is larger than `size`; false once cancelled.
    bool WaitForGrowth(int64_t size);

    const std::string m_path;
    const int64_t m_startOffset;
    const std::string m_formatName;
    const VideoProbe m_probe;
    const std::function<void()> m_done;

    std::atomic<bool> m_cancel{false};
    std::atomic<int> m_holds{0};
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    std::shared_ptr<const FrameIndex> m_index;
    std::thread m_thread;
};

}  // namespace kinetra
