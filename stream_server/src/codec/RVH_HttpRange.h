// The "Range" request header of one byte range (RFC 7233): what part of a body of a known length
// a request asks for.
#pragma once

#include <cstddef>

namespace pelliton {

struct RVH_HttpRange {
    enum Kind {
        WHOLE,          // no usable range: the whole body with 200
        PART,           // bytes first..last inclusive with 206
        UNSATISFIABLE,  // 416
    };
    Kind kind = WHOLE;
    std::size_t first = 0;
    std::size_t last = 0;
};

// A missing value, another unit, several ranges or a malformed range give WHOLE (the header is
// ignored); a last position past the body is cut to the body's end.
RVH_HttpRange RVH_ParseRange(const char* value, std::size_t length);

}  // namespace pelliton
