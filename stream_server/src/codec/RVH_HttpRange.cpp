/*
 * Turns a Range header's text and a body length into one of three answers: the whole body, one
 * inclusive byte range, or unsatisfiable. RVH_ParseRange moves a single cursor over the
 * zero-terminated text through its helpers and falls back to the whole body when the syntax does
 * not fit. Part then checks the positions against the length.
 */
#include "codec/RVH_HttpRange.h"

#include <strings.h>

#include <cstdint>
#include <limits>

namespace pelliton {

namespace {

void SkipSpaces(const char*& at)
{
    while (*at == ' ' || *at == '\t')
        ++at;
}

// Reads decimal digits, saturating; false when there are none.
bool ReadNumber(const char*& at, std::size_t& value)
{
    if (*at < '0' || *at > '9')
        return false;
    constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
    value = 0;
    for (; *at >= '0' && *at <= '9'; ++at) {
        const auto digit = static_cast<std::size_t>(*at - '0');
        // Tested before multiplying, so a number too large for size_t stays at the maximum instead
        // of wrapping round to a small position.
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return true;
}

RVH_HttpRange Part(std::size_t first, std::size_t last, std::size_t length)
{
    if (first >= length)
        return {RVH_HttpRange::UNSATISFIABLE, 0, 0};
    return {RVH_HttpRange::PART, first, last < length - 1 ? last : length - 1};
}

}  // namespace

RVH_HttpRange RVH_ParseRange(const char* value, std::size_t length)
{
    const RVH_HttpRange whole;
    if (value == nullptr)
        return whole;
    const char* at = value;
    SkipSpaces(at);
    if (strncasecmp(at, "bytes", 5) != 0)
        return whole;
    at += 5;
    SkipSpaces(at);
    if (*at++ != '=')
        return whole;
    SkipSpaces(at);
    std::size_t first = 0;
    std::size_t last = std::numeric_limits<std::size_t>::max();
    bool suffix = false;
    if (*at == '-') {
        ++at;
        suffix = true;
        if (!ReadNumber(at, last))
            return whole;
    } else {
        if (!ReadNumber(at, first) || *at++ != '-')
            return whole;
        // The result may be false: "bytes=500-" has no last position, so last keeps its maximum
        // and Part cuts it to the body's end.
        ReadNumber(at, last);
    }
    SkipSpaces(at);
    // Several ranges would need a multipart body; the whole body answers them as well.
    if (*at != '\0')
        return whole;
    if (suffix) {
        // The last `last` bytes.
        if (last == 0)
            return {RVH_HttpRange::UNSATISFIABLE, 0, 0};
        // For a length of 1000, "bytes=-200" gives 800 to 999 and "bytes=-5000" starts at 0. For
        // an empty body length - 1 wraps, but Part answers unsatisfiable before using it.
        return Part(last < length ? length - last : 0, length - 1, length);
    }
    if (last < first)
        return whole;
    return Part(first, last, length);
}

}  // namespace pelliton
