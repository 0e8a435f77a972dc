// An output file written in order, counting its bytes; the sinks of our own formats share it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace trevox {

class FileWriter {
public:
    FileWriter() = default;
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    bool Open(const std::string& path);
    bool Write(const uint8_t* data, size_t size);
    bool Write(const std::vector<uint8_t>& bytes) { return Write(bytes.data(), bytes.size()); }
    // Flushes and closes; false when anything failed on the way.
    bool Close();
    int64_t BytesWritten() const { return m_written; }

private:
    std::FILE* m_file = nullptr;
    int64_t m_written = 0;
    bool m_failed = false;
};

}  // namespace trevox
