// A local file read from a start offset (our recordings start their stream at byte 40), seen by
// the demuxer as if the file began there. One reader thread.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "input/ByteSource.h"

namespace kinetra {

class FileByteSource : public ByteSource {
public:
    // Null when the file cannot be opened.
    static std::unique_ptr<FileByteSource> Open(const std::string& path, int64_t startOffset);
    ~FileByteSource() override;

    int Read(uint8_t* out, int size) override;
    int64_t Seek(int64_t offset, int whence) override;
    bool IsSeekable() const override { return true; }

private:
    FileByteSource(std::FILE* file, int64_t startOffset, int64_t size);

    std::FILE* m_file;
    int64_t m_startOffset;
    int64_t m_size;  // bytes after the start offset
};

}  // namespace kinetra
