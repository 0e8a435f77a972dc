/*
 * Reads a file front to back from the end of its media header. Open measures the size before it
 * rewinds, because Skip, AtEnd and Fraction compare the file position with it.
 */
#include "input/HeadedFile.h"

#include <algorithm>

#include "media/MediaHeader.h"

namespace trevox {

HeadedFile::~HeadedFile()
{
    if (m_file != nullptr) {
        std::fclose(m_file);
    }
}

bool HeadedFile::Open(const std::string& path)
{
    m_file = std::fopen(path.c_str(), "rb");
    if (m_file == nullptr || fseeko(m_file, 0, SEEK_END) != 0) {
        return false;
    }
    m_size = ftello(m_file);
    return Rewind();
}

bool HeadedFile::Read(void* buffer, size_t size)
{
    return std::fread(buffer, 1, size, m_file) == size;
}

bool HeadedFile::Skip(size_t size)
{
    const int64_t target = ftello(m_file) + static_cast<int64_t>(size);
    // stdio lets a seek go past the end, so the bound is checked first: at 990 of 1000 bytes a
    // skip of 20 is refused.
    return target <= m_size && fseeko(m_file, target, SEEK_SET) == 0;
}

bool HeadedFile::Rewind()
{
    return fseeko(m_file, static_cast<off_t>(MEDIA_HEADER_SIZE), SEEK_SET) == 0;
}

bool HeadedFile::AtEnd() const
{
    return std::feof(m_file) != 0 || ftello(m_file) >= m_size;
}

double HeadedFile::Fraction() const
{
    return m_size > 0 ? std::clamp(static_cast<double>(ftello(m_file)) / m_size, 0.0, 1.0) : 0.0;
}

}  // namespace trevox
