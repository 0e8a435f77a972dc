// The fuzz input as an open file in memory, for the probe's file detectors.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

class ProbeFuzzFile {
public:
    ProbeFuzzFile(const uint8_t* data, size_t size) : m_bytes(data, data + size)
    {
        // fmemopen refuses an empty buffer on some C libraries.
        if (!m_bytes.empty())
            m_file = fmemopen(m_bytes.data(), m_bytes.size(), "rb");
    }
    ~ProbeFuzzFile()
    {
        if (m_file != nullptr)
            std::fclose(m_file);
    }
    ProbeFuzzFile(const ProbeFuzzFile&) = delete;
    ProbeFuzzFile& operator=(const ProbeFuzzFile&) = delete;

    // Null for an empty input; positioned at the start on every call.
    std::FILE* get()
    {
        if (m_file != nullptr)
            std::rewind(m_file);
        return m_file;
    }

private:
    std::vector<uint8_t> m_bytes;
    std::FILE* m_file = nullptr;
};
