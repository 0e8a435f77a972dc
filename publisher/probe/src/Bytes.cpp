/*
 * Searches caller-owned bytes with std::search and turns the match into an offset, or kNotFound.
 */
#include "Bytes.h"

#include <algorithm>

namespace mediaprobe {

std::size_t FindBytes(const uint8_t* data, std::size_t length, std::size_t from,
                      const void* pattern, std::size_t patternLength)
{
    // Comparing from with length first keeps length - from from wrapping below zero.
    if (patternLength == 0 || from >= length || length - from < patternLength)
        return kNotFound;
    const auto* first = static_cast<const uint8_t*>(pattern);
    const uint8_t* end = data + length;
    const uint8_t* found = std::search(data + from, end, first, first + patternLength);
    return found == end ? kNotFound : static_cast<std::size_t>(found - data);
}

}  // namespace mediaprobe
