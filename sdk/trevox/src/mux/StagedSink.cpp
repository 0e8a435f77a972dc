/*
 * Reserves a temporary file, lets the wrapped sink fill it by name, then renames or removes it.
 * The calls run Open, Write, Close and then Keep or Drop; a non-empty m_staged means a temporary
 * file is still pending. The lock sits on a descriptor of its own, which stays open until Keep or
 * Drop.
 */
#include "mux/StagedSink.h"

#include <cerrno>
#include <cstdio>
#include <random>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "LibraryFailure.h"

namespace trevox {
namespace {

constexpr int kNameAttempts = 16;

// Reserves a fresh name beside `path` (created empty, exclusively, so no other file is ever
// overwritten) and locks it into `lock`; empty when none could be made.
std::string ReserveStagingName(const std::string& path, int& lock)
{
    std::random_device random;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof(suffix), ".part-%08x", static_cast<unsigned>(random()));
        const std::string name = path + suffix;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::flock(fd, LOCK_EX | LOCK_NB);
            lock = fd;
            return name;
        }
        // Only a name already taken is worth another try; other errors would not go away with a
        // new suffix.
        if (errno != EEXIST) {
            break;
        }
    }
    NoteSystemFailure(FailedStep::Write, errno);
    return std::string();
}

}  // namespace

StagedSink::StagedSink(std::unique_ptr<OutputSink> sink) : m_sink(std::move(sink)) {}

StagedSink::~StagedSink()
{
    // The wrapped sink goes first, so it has let go of the file before Drop removes it.
    m_sink.reset();
    Drop();
}

bool StagedSink::Open(const std::string& path, const OutputStreams& streams)
{
    // Opening again discards a file still pending from before.
    Drop();
    m_path = path;
    m_staged = ReserveStagingName(path, m_lock);
    return !m_staged.empty() && m_sink->Open(m_staged, streams);
}

bool StagedSink::Write(bool video, const AVPacket& packet)
{
    return m_sink->Write(video, packet);
}

bool StagedSink::Close()
{
    return m_sink->Close();
}

int64_t StagedSink::BytesWritten() const
{
    return m_sink->BytesWritten();
}

bool StagedSink::Keep()
{
    if (m_staged.empty()) {
        return false;
    }
    // Both names lie in one folder, so this is a single step that replaces an existing file of
    // that name.
    if (std::rename(m_staged.c_str(), m_path.c_str()) != 0) {
        NoteSystemFailure(FailedStep::Write, errno);
        Drop();
        return false;
    }
    m_staged.clear();
    Unlock();
    return true;
}

void StagedSink::Drop()
{
    if (!m_staged.empty()) {
        std::remove(m_staged.c_str());
        m_staged.clear();
    }
    Unlock();
}

void StagedSink::Unlock()
{
    if (m_lock >= 0) {
        ::close(m_lock);
        m_lock = -1;
    }
}

}  // namespace trevox
