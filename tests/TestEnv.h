// Where a test finds the generated media, the built programs and the source tree (set by ctest).
#pragma once

#include <cstdlib>
#include <string>

namespace testenv {

inline std::string FromEnv(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

// A generated media file by name, such as "h264.ps".
inline std::string Fixture(const std::string& name)
{
    return FromEnv("SUITE_FIXTURES_DIR", "fixtures") + "/" + name;
}

inline std::string BinDir()
{
    return FromEnv("SUITE_BIN_DIR", ".");
}

inline std::string SourceDir()
{
    return FromEnv("SUITE_SOURCE_DIR", ".");
}

}  // namespace testenv
