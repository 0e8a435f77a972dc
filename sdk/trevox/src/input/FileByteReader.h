// A file's bytes from `offset` on (40 for our recordings, whose stream follows the media header).
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "input/ByteReader.h"

namespace trevox {

class FileByteReader : public ByteReader {
public:
    static std::unique_ptr<FileByteReader> Open(const std::string& path, int64_t offset);
    ~FileByteReader() override;

    int Read(uint8_t* buffer, int size) override;
    int64_t Seek(int64_t offset, int whence) override;
    bool IsSeekable() const override { return true; }
    int64_t Position() const override;
    int64_t Size() const override { return m_size; }

private:
    FileByteReader() = default;
    std::FILE* m_file = nullptr;
    int64_t m_offset = 0;
    int64_t m_size = 0;  // of the stream, without the offset
};

}  // namespace trevox
