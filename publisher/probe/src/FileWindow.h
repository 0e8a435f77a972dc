// A window of an open file in the caller's buffer, moved along as a scan reads further.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace mediaprobe {

class FileWindow {
public:
    FileWindow(std::FILE* file, uint64_t fileSize, uint8_t* buffer, std::size_t capacity);

    // The `count` bytes at `offset`, or null when they lie beyond the file or cannot be read.
    const uint8_t* At(uint64_t offset, std::size_t count);

private:
    std::FILE* m_file;
    uint64_t m_fileSize;
    uint8_t* m_buffer;
    std::size_t m_capacity;
    uint64_t m_start = 0;
    std::size_t m_length = 0;
};

}  // namespace mediaprobe
