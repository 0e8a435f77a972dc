/*
 * Opens, positions and reads stdio files, turning failures into probe codes, a null pointer or -1.
 * SkipForward builds on FileSize and SeekRelative, and ReadProbeStart on ReadFromStart. The
 * functions work on the stream's one position: FileSize puts it back, while the reads and seeks
 * leave it where they finished.
 */
#include "FileIo.h"

#include <limits>

#include <sys/stat.h>
#include <sys/types.h>

#include "probe/Detectors.h"
#include "probe/MediaProbe.h"
#include "probe/ProbeRecords.h"

namespace mediaprobe {

std::FILE* OpenFileUtf8(const char* path)
{
    if (path == nullptr)
        return nullptr;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return nullptr;
    // A folder opens for reading on Linux but holds no media; say so as for a missing file.
    struct stat status {};
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

uint32_t ReadExact(std::FILE* file, void* out, std::size_t count)
{
    if (file == nullptr || out == nullptr)
        return PROBE_ERR_ARGUMENT;
    return std::fread(out, 1, count, file) == count ? PROBE_OK : PROBE_ERR_FILE;
}

uint32_t SeekRelative(std::FILE* file, int64_t offset)
{
    // off_t may be narrower than 64 bits, and the cast below would then change the offset.
    if (offset < std::numeric_limits<off_t>::min() || offset > std::numeric_limits<off_t>::max())
        return PROBE_ERR_FILE;
    return fseeko(file, static_cast<off_t>(offset), SEEK_CUR) == 0 ? PROBE_OK : PROBE_ERR_FILE;
}

uint32_t SkipForward(std::FILE* file, uint64_t count)
{
    // A seek past the end succeeds on its own; what lies there is missing all the same.
    const off_t position = ftello(file);
    const int64_t size = FileSize(file);
    // A size of -1 from FileSize is below any valid position, so it fails here too and the
    // subtraction stays non-negative. At position 90 of 100 bytes a count of 10 passes and 11
    // fails.
    if (position < 0 || size < position || count > static_cast<uint64_t>(size - position))
        return PROBE_ERR_FILE;
    return SeekRelative(file, static_cast<int64_t>(count));
}

uint32_t SeekTo(std::FILE* file, uint64_t offset)
{
    if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max()))
        return PROBE_ERR_FILE;
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 ? PROBE_OK : PROBE_ERR_FILE;
}

int64_t FileSize(std::FILE* file)
{
    const off_t position = ftello(file);
    if (position < 0 || fseeko(file, 0, SEEK_END) != 0)
        return -1;
    const off_t size = ftello(file);
    if (fseeko(file, position, SEEK_SET) != 0)
        return -1;
    return size;
}

std::size_t ReadFromStart(std::FILE* file, uint8_t* out, std::size_t count)
{
    if (fseeko(file, 0, SEEK_SET) != 0)
        return 0;
    return std::fread(out, 1, count, file);
}

uint32_t ReadProbeStart(std::FILE* file, uint8_t* buffer, std::size_t bufferSize, std::size_t least,
                        std::size_t& length)
{
    if (file == nullptr || buffer == nullptr || bufferSize < PROBE_READ_SIZE)
        return PROBE_ERR_ARGUMENT;
    // Reads at most PROBE_READ_SIZE bytes even into a larger buffer; a shorter file is fine as
    // long as it yields least bytes.
    length = ReadFromStart(file, buffer, PROBE_READ_SIZE);
    return length < least ? PROBE_ERR_FILE : PROBE_OK;
}

}  // namespace mediaprobe
