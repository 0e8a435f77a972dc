/*
 * Serves small reads from one buffered stretch of a file and refills the buffer when a request
 * falls outside it. A returned pointer holds until a later call refills the buffer.
 */
#include "FileWindow.h"

#include <algorithm>

#include "FileIo.h"
#include "probe/ProbeRecords.h"

namespace mediaprobe {

FileWindow::FileWindow(std::FILE* file, uint64_t fileSize, uint8_t* buffer, std::size_t capacity)
    : m_file(file), m_fileSize(fileSize), m_buffer(buffer), m_capacity(capacity)
{
}

const uint8_t* FileWindow::At(uint64_t offset, std::size_t count)
{
    if (count > m_capacity || offset > m_fileSize || count > m_fileSize - offset)
        return nullptr;
    if (offset >= m_start && offset - m_start + count <= m_length)
        return m_buffer + (offset - m_start);
    const std::size_t length =
        static_cast<std::size_t>(std::min<uint64_t>(m_capacity, m_fileSize - offset));
    if (SeekTo(m_file, offset) != PROBE_OK || ReadExact(m_file, m_buffer, length) != PROBE_OK) {
        // The failed read may have overwritten part of the buffer, so the old window is dropped.
        m_length = 0;
        return nullptr;
    }
    m_start = offset;
    m_length = length;
    return m_buffer;
}

}  // namespace mediaprobe
