// A status code's reason phrase looked up in a fixed table; HTTP and RTSP each keep their own.
#pragma once

#include <cstddef>

namespace pelliton {

struct RVH_Reason {
    int code;
    const char* phrase;
};

// The phrase of `code` in `table`, or `fallback` for a code the table lacks.
template <std::size_t N>
const char* RVH_FindReason(const RVH_Reason (&table)[N], int code, const char* fallback)
{
    for (const RVH_Reason& reason : table) {
        if (reason.code == code)
            return reason.phrase;
    }
    return fallback;
}

}  // namespace pelliton
