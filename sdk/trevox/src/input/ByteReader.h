// Where a demuxer's bytes come from: a file (past our media header when it has one) or the queue
// of a live stream. Read and Seek follow libavformat's I/O callbacks. One reader thread.
#pragma once

#include <cstdint>

namespace trevox {

class ByteReader {
public:
    virtual ~ByteReader() = default;
    // Bytes read, 0 never (waits), AVERROR_EOF at the end, another AVERROR on failure.
    virtual int Read(uint8_t* buffer, int size) = 0;
    // As libavformat's seek callback (AVSEEK_SIZE included); -1 when the reader cannot seek.
    virtual int64_t Seek(int64_t offset, int whence) = 0;
    virtual bool IsSeekable() const = 0;
    // Bytes consumed so far and in all (0 when unknown), for the progress of a conversion.
    virtual int64_t Position() const = 0;
    virtual int64_t Size() const = 0;
};

}  // namespace trevox
