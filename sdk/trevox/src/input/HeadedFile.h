// A file of ours read in order after its 40-byte media header: the block stream and the RTP file
// readers share it. One owner thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace trevox {

class HeadedFile {
public:
    HeadedFile() = default;
    ~HeadedFile();
    HeadedFile(const HeadedFile&) = delete;
    HeadedFile& operator=(const HeadedFile&) = delete;

    // Opens the file and stands after its header; false when it cannot be read.
    bool Open(const std::string& path);
    // Reads exactly `size` bytes; false at the end or on a short read.
    bool Read(void* buffer, size_t size);
    // Passes over `size` bytes; false when they run past the end.
    bool Skip(size_t size);
    // Back to the first byte after the header.
    bool Rewind();
    bool AtEnd() const;
    int64_t Size() const { return m_size; }
    // How far reading has got, 0..1.
    double Fraction() const;

private:
    std::FILE* m_file = nullptr;
    int64_t m_size = 0;
};

}  // namespace trevox
