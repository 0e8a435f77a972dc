// A table test whose every case converts into a folder of its own, named after the case and the
// process, so that tables run side by side; removed after the case.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "ConvertKit.h"

// A conversion of a flash-and-beep clip into one target, whose timing a table checks.
struct TimingCase {
    const char* name;
    const char* source;  // a fixture
    int32_t sysFormat;
    const char* extension;
    int32_t audioCode;
    bool scaled;  // re-encodes the pictures
    int32_t videoCode = convertkit::codes::kH264;
};

template <typename Case>
class CaseFolderTest : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() /
                ("trevox_timing_" + std::to_string(::getpid()) + "_" + this->GetParam().name);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // The case's output: "out" and `extension`, in its folder.
    std::string Output(const char* extension) const
    {
        return (m_dir / (std::string("out") + extension)).string();
    }
    // Converts `source` into the case's output, the pictures re-encoded at 160x120 when
    // `scaled`; the conversion's result.
    int32_t ConvertCase(const std::string& source, MEDIA_INFO target, const char* extension,
                        bool scaled) const
    {
        if (scaled) {
            target.wVideoWidth = 160;
            target.wVideoHeight = 120;
        }
        return convertkit::Convert(source, Output(extension), target);
    }

    std::filesystem::path m_dir;
};

// A table's case names: each case's own.
template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}
