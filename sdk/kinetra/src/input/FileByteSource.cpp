/*
 * Serves a file to the demuxer through stdio, translating between file positions and positions
 * counted from the start offset. Open leaves the file at that offset, Read goes on from the
 * current position, and Seek adds the offset before moving and reports the position without it.
 */
#include "input/FileByteSource.h"

#include <sys/stat.h>

#include <cerrno>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
}

namespace kinetra {

std::unique_ptr<FileByteSource> FileByteSource::Open(const std::string& path, int64_t startOffset)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return nullptr;
    }
    if (fseeko(file, 0, SEEK_END) != 0) {
        std::fclose(file);
        return nullptr;
    }
    const int64_t total = ftello(file);
    // A file of exactly startOffset bytes passes and reads as empty. With an offset of 40, a file
    // of 39 bytes is refused.
    if (total < startOffset || fseeko(file, startOffset, SEEK_SET) != 0) {
        std::fclose(file);
        return nullptr;
    }
    return std::unique_ptr<FileByteSource>(new FileByteSource(file, startOffset));
}

FileByteSource::FileByteSource(std::FILE* file, int64_t startOffset)
    : m_file(file), m_startOffset(startOffset)
{
}

int64_t FileByteSource::Size() const
{
    struct stat status {};
    // Asking the system anew counts growth since Open and leaves the read position alone.
    if (fstat(fileno(m_file), &status) != 0) {
        return -1;
    }
    return static_cast<int64_t>(status.st_size) - m_startOffset;
}

FileByteSource::~FileByteSource()
{
    std::fclose(m_file);
}

int FileByteSource::Read(uint8_t* out, int size)
{
    // The end met before is no end once a writer has added to the file.
    std::clearerr(m_file);
    const size_t n = std::fread(out, 1, static_cast<size_t>(size), m_file);
    if (n == 0) {
        return std::ferror(m_file) != 0 ? AVERROR(EIO) : AVERROR_EOF;
    }
    return static_cast<int>(n);
}

int64_t FileByteSource::Seek(int64_t offset, int whence)
{
    if (whence == AVSEEK_SIZE) {
        return Size();
    }
    int64_t target = offset;
    if (whence == SEEK_CUR) {
        // With offset 40 and the file at 140, moving by 10 gives a target of 110, file position
        // 150.
        target += ftello(m_file) - m_startOffset;
    } else if (whence == SEEK_END) {
        target += Size();
    } else if (whence != SEEK_SET) {
        return -1;
    }
    if (target < 0 || fseeko(m_file, m_startOffset + target, SEEK_SET) != 0) {
        return -1;
    }
    return target;
}

}  // namespace kinetra
