// Builds a file's FrameIndex on its own worker thread, reading the file a second time without
// decoding, and keeps it up with a file still being written: once complete, it looks at the file's
// size and indexes the part the file gained, publishing a new index each time. Owned by the port;
// Cancel (or the destructor) stops and joins the worker, so the completion call never runs after
// it. While held, the worker reads no further (nor opens the
// file, if it has not yet): a play that starts waits for no index for its first picture, and
// reading the whole file beside it would take the cores that picture needs. A test holds the
// worker before it reads at all with a gate (PortTable::SetIndexGate).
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

struct AVPacket;

namespace kinetra {

class IndexScan;
class StepGate;

class IndexBuilder {
public:
    // What the pictures of a file's first bytes tell: the index of the pictures read, null when
    // the file's video cannot be read, and whether they are the whole file.
    struct Glance {
        std::shared_ptr<const FrameIndex> index;
        bool whole = false;
        int64_t bytes = 0;  // the bytes read, of the medium's own
        int64_t size = 0;   // the medium's bytes
    };

    // `probe` is what the port's own opening learnt about the file; `done` runs on the worker
    // each time an index is published; `gate`, null for none, holds the worker before it reads.
    IndexBuilder(std::string path, int64_t startOffset, std::string formatName, VideoProbe probe,
                 std::function<void()> done, std::shared_ptr<StepGate> gate = nullptr);
    ~IndexBuilder();
    IndexBuilder(const IndexBuilder&) = delete;
    IndexBuilder& operator=(const IndexBuilder&) = delete;

    // Reads the pictures of the file's first `bytes` on the calling thread, as the worker reads
    // the whole file: with `opening`, the port's demuxer, where it goes back to its start by byte
    // (program and transport streams, which another reader would probe again), which it is left
    // at; else with a reader of its own on the opening's probe.
    Glance Look(Demuxer& opening, int64_t bytes) const;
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
    // Reads the video packets into `scan` until the medium ends, or `goOn`, asked before each
    // packet with the bytes read so far, says no; true when the medium ended.
    static bool ReadVideo(Demuxer& demuxer, AVPacket* packet, IndexScan& scan,
                          const std::function<bool(int64_t read)>& goOn);
    // False once cancelled.
    bool WaitWhileHeld();
    // Until the file is larger than `size`; false once cancelled.
    bool WaitForGrowth(int64_t size);

    const std::string m_path;
    const int64_t m_startOffset;
    const std::string m_formatName;
    const VideoProbe m_probe;
    const std::function<void()> m_done;
    const std::shared_ptr<StepGate> m_gate;

    std::atomic<bool> m_cancel{false};
    std::atomic<int> m_holds{0};
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    std::shared_ptr<const FrameIndex> m_index;
    std::thread m_thread;
};

}  // namespace kinetra
