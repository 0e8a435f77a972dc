// A local file read from a start offset (our recordings start their stream at byte 40), seen by
// the demuxer as if the file began there. A file still being written is as long as it is now, so
// a seek reaches what was written after it was opened. One reader thread.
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
    FileByteSource(std::FILE* file, int64_t startOffset);
    // Bytes after the start offset now, -1 when unknown.
    int64_t Size() const;

    std::FILE* m_file;
    int64_t m_startOffset;
};

}  // namespace kinetra
