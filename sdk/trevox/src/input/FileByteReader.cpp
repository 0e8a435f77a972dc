/*
 * Serves the part of a file from a fixed offset to its end as if it were a whole file of its own.
 * Open measures the file and stands at the offset. From then on Read, Seek and Position share the
 * one stdio position, and m_offset is added or taken away to turn stream positions into file
 * positions: with an offset of 40, stream position 100 is file position 140.
 */
#include "input/FileByteReader.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
}

namespace trevox {

std::unique_ptr<FileByteReader> FileByteReader::Open(const std::string& path, int64_t offset)
{
    std::unique_ptr<FileByteReader> reader(new FileByteReader);
    reader->m_file = std::fopen(path.c_str(), "rb");
    if (reader->m_file == nullptr || std::fseek(reader->m_file, 0, SEEK_END) != 0) {
        return nullptr;
    }
    const int64_t size = ftello(reader->m_file);
    // A failed ftello gives -1, which is below a zero offset too. On these early returns the
    // reader's destructor closes the file.
    if (size < offset || fseeko(reader->m_file, offset, SEEK_SET) != 0) {
        return nullptr;
    }
    reader->m_offset = offset;
    reader->m_size = size - offset;
    return reader;
}

FileByteReader::~FileByteReader()
{
    if (m_file != nullptr) {
        std::fclose(m_file);
    }
}

int FileByteReader::Read(uint8_t* buffer, int size)
{
    const size_t read = std::fread(buffer, 1, static_cast<size_t>(size), m_file);
    if (read > 0) {
        return static_cast<int>(read);
    }
    return std::ferror(m_file) != 0 ? AVERROR(EIO) : AVERROR_EOF;
}

int64_t FileByteReader::Seek(int64_t offset, int whence)
{
    if ((whence & AVSEEK_SIZE) != 0) {
        return m_size;
    }
    int64_t target = offset;
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET:
            break;
        case SEEK_CUR:
            target += Position();
            break;
        case SEEK_END:
            target += m_size;
            break;
        default:
            return -1;
    }
    // An index pointing past the end is a cut file: refusing the seek lets the demuxer say so
    // instead of reading the missing part as the end of the stream.
    if (target < 0 || target > m_size || fseeko(m_file, target + m_offset, SEEK_SET) != 0) {
        return -1;
    }
    // fseeko ends the end-of-file state but leaves the error flag set, and Read would then report
    // a later plain end as EIO.
    std::clearerr(m_file);
    return target;
}

int64_t FileByteReader::Position() const
{
    return ftello(m_file) - m_offset;
}

}  // namespace trevox
