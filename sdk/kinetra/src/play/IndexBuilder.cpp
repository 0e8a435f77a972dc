/*
 * Builds a file's picture index by reading its packets, without decoding them here. Look makes a
 * pass limited in bytes on the caller's thread, while Start runs full passes on a worker that
 * publishes each finished index under the mutex and then calls the done callback. Both feed an
 * IndexScan through ReadVideo, whose callback decides before each packet whether to go on. Hold
 * and Release pause the worker between packets, and Cancel ends it and joins the thread.
 */
#include "play/IndexBuilder.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <optional>

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
}

#include "input/Demuxer.h"
#include "input/FileByteSource.h"
#include "play/IndexScan.h"
#include "play/StepGate.h"

namespace kinetra {

namespace {

// A file still being written gains pictures while it plays: how often a complete index looks at
// its size.
constexpr auto kGrowthPoll = std::chrono::milliseconds(250);

int64_t FileSize(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? static_cast<int64_t>(status.st_size) : -1;
}

}  // namespace

IndexBuilder::IndexBuilder(std::string path, int64_t startOffset, std::string formatName,
                           VideoProbe probe, std::function<void()> done,
                           std::shared_ptr<StepGate> gate)
    : m_path(std::move(path)),
      m_startOffset(startOffset),
      m_formatName(std::move(formatName)),
      m_probe(std::move(probe)),
      m_done(std::move(done)),
      m_gate(std::move(gate))
{
}

IndexBuilder::Glance IndexBuilder::Look(Demuxer& opening, int64_t bytes) const
{
    Glance glance;
    glance.size = std::max<int64_t>(0, FileSize(m_path) - m_startOffset);
    // An opening that cannot seek by byte is left untouched and a second demuxer reads instead. If
    // that one cannot be opened, the opening is used after all and rewound below.
    std::unique_ptr<Demuxer> own = opening.SeeksByByte() ? nullptr : OpenDemuxer();
    Demuxer* demuxer = own ? own.get() : &opening;
    AVPacket* packet = av_packet_alloc();
    if (demuxer->VideoStream() != nullptr && packet != nullptr) {
        const AVStream& video = *demuxer->VideoStream();
        IndexScan scan(video.codecpar->codec_id, video.time_base, m_probe.frameRate);
        // The limit is tested before each packet, so the last one may run past it. `whole` becomes
        // true only when the reading ran out of packets, not when the limit stopped it.
        glance.whole = ReadVideo(*demuxer, packet, scan, [&](int64_t read) {
            glance.bytes = read;
            return read < bytes;
        });
        glance.index = scan.Build(demuxer->StartPts());
    }
    av_packet_free(&packet);
    if (!own) {
        opening.Rewind();
    }
    return glance;
}

void IndexBuilder::Start()
{
    m_thread = std::thread(&IndexBuilder::Run, this);
}

IndexBuilder::~IndexBuilder()
{
    Cancel();
}

void IndexBuilder::Cancel()
{
    {
        // Set under the mutex so that a waiter between testing its condition and going to sleep
        // cannot miss the notification.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cancel = true;
    }
    m_released.notify_all();
    // The done callback runs on the worker, and a thread cannot join itself; there only the flag
    // is set.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) {
        m_thread.join();
    }
}

void IndexBuilder::Hold()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Holds are counted, so the worker goes on only after as many releases.
    ++m_holds;
}

void IndexBuilder::Release()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_holds;
    }
    m_released.notify_all();
}

bool IndexBuilder::WaitWhileHeld()
{
    // This runs before every packet, so the mutex is taken only when a hold is in place.
    if (m_holds.load() > 0) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_released.wait(lock, [this] { return m_cancel || m_holds.load() <= 0; });
    }
    return !m_cancel;
}

std::shared_ptr<const FrameIndex> IndexBuilder::Index() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_index;
}

bool IndexBuilder::IsWorkerThread() const
{
    return m_thread.get_id() == std::this_thread::get_id();
}

std::unique_ptr<Demuxer> IndexBuilder::OpenDemuxer() const
{
    std::shared_ptr<ByteSource> source = FileByteSource::Open(m_path, m_startOffset);
    uint32_t error = 0;
    std::unique_ptr<Demuxer> demuxer =
        source ? Demuxer::OpenVideo(source, m_formatName, m_probe, error) : nullptr;
    return demuxer && demuxer->VideoStream() != nullptr ? std::move(demuxer) : nullptr;
}

// Reads the file to its end, publishes the index, and reads on whenever the file has grown: from
// the last key picture with a byte position where the container seeks by byte, else from the
// start again.
void IndexBuilder::Run()
{
    if (m_gate) {
        m_gate->Pass([this] { return m_cancel.load(); });
    }
    if (!WaitWhileHeld()) {
        return;
    }
    std::unique_ptr<Demuxer> demuxer = OpenDemuxer();
    std::optional<IndexScan> scan;
    AVPacket* packet = av_packet_alloc();
    while (demuxer && packet != nullptr) {
        const AVStream& video = *demuxer->VideoStream();
        // The scan survives a pass that continues by byte position and is made anew after the file
        // is reopened.
        if (!scan) {
            scan.emplace(video.codecpar->codec_id, video.time_base, m_probe.frameRate);
        }
        // Measured before reading: bytes written meanwhile are read again at the next pass.
        const int64_t size = FileSize(m_path);
        ReadVideo(*demuxer, packet, *scan, [this](int64_t) { return WaitWhileHeld(); });
        if (m_cancel) {
            break;
        }
        std::shared_ptr<const FrameIndex> index = scan->Build(demuxer->StartPts());
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_index = std::move(index);
        }
        // Called without the mutex, so the callback can fetch the new index through Index(), which
        // locks it.
        m_done();
        if (!WaitForGrowth(size)) {
            break;
        }
        if (demuxer->SeeksByByte() && scan->RestartPos() >= 0) {
            scan->Rewind();
            demuxer->SeekByte(scan->RestartPos());
        } else {
            scan.reset();
            // When the file can no longer be opened, the null demuxer ends the loop; the last
            // published index stays available.
            demuxer = OpenDemuxer();
        }
    }
    av_packet_free(&packet);
}

bool IndexBuilder::ReadVideo(Demuxer& demuxer, AVPacket* packet, IndexScan& scan,
                             const std::function<bool(int64_t read)>& goOn)
{
    const int video = demuxer.VideoStream()->index;
    int64_t read = 0;
    while (goOn(read)) {
        if (!demuxer.ReadPacket(packet)) {
            return true;
        }
        // A packet at byte 1000 with 200 bytes brings the count to 1200, and the maximum keeps it
        // from falling back when positions go down. Packets without a position add just their
        // size. Packets of other streams count too, though only video reaches the scan.
        read = packet->pos >= 0 ? std::max(read, packet->pos + packet->size) : read + packet->size;
        if (packet->stream_index == video) {
            scan.Add(*packet);
        }
        av_packet_unref(packet);
    }
    return false;
}

bool IndexBuilder::WaitForGrowth(int64_t size)
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // True means cancelled; a timeout gives false and leads to the size check.
            if (m_released.wait_for(lock, kGrowthPoll, [this] { return m_cancel.load(); })) {
                return false;
            }
        }
        // A failed size query gives -1, which never exceeds the earlier size, so a file that
        // vanishes is simply polled on. Bytes added during the pass just finished already count as
        // growth.
        if (FileSize(m_path) > size) {
            return true;
        }
    }
}

}  // namespace kinetra
