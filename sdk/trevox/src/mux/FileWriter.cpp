/*
 * Wraps a C file handle and remembers the first failure: once an open or a write fails, later
 * writes are refused and Close reports false, until Open starts another file. A caller may
 * therefore judge the whole file by Close alone.
 */
#include "mux/FileWriter.h"

#include <cerrno>

#include "LibraryFailure.h"

namespace trevox {

FileWriter::~FileWriter()
{
    Close();
}

bool FileWriter::Open(const std::string& path)
{
    Close();
    m_file = std::fopen(path.c_str(), "wb");
    m_written = 0;
    m_failed = m_file == nullptr;
    if (m_failed) {
        NoteSystemFailure(FailedStep::Write, errno);
    }
    return !m_failed;
}

bool FileWriter::Write(const uint8_t* data, size_t size)
{
    if (m_file == nullptr || m_failed) {
        return false;
    }
    if (size > 0 && std::fwrite(data, 1, size, m_file) != size) {
        NoteSystemFailure(FailedStep::Write, errno);
        m_failed = true;
        return false;
    }
    m_written += static_cast<int64_t>(size);
    return true;
}

bool FileWriter::Close()
{
    if (m_file == nullptr) {
        return !m_failed;
    }
    // Buffered bytes may reach the disk only here, so a full disk can first show as a failed
    // fclose.
    const bool closed = std::fclose(m_file) == 0;
    if (!closed) {
        NoteSystemFailure(FailedStep::Write, errno);
    }
    m_file = nullptr;
    m_failed = m_failed || !closed;
    return !m_failed;
}

}  // namespace trevox
