// Where a demuxer's bytes come from: a file (seekable) or a stream fed by Kntr4_InputData.
// Read and Seek run on the demuxing thread; implementations say which other calls are thread-safe.
#pragma once

#include <cstdint>

namespace kinetra {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to `size` bytes into `out`; the count, or an AVERROR code (AVERROR_EOF at the end).
    virtual int Read(uint8_t* out, int size) = 0;
    // As AVIOContext's seek: whence SEEK_SET/SEEK_CUR/SEEK_END or AVSEEK_SIZE; negative on failure.
    virtual int64_t Seek(int64_t offset, int whence) = 0;
    virtual bool IsSeekable() const = 0;
};

}  // namespace kinetra
