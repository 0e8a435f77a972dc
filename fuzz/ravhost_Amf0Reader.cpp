// The AMF0 reader on command bytes: never crashes or recurses without bound, and once it fails it
// stays failed.
#include <cstdint>

#include "rtmp/Amf0.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ravhost::Amf0Reader reader(data, size);
    ravhost::Amf0Value value;
    int values = 0;
    while (reader.Read(value)) {
        // Every value takes one byte at least.
        if (++values > static_cast<int>(size))
            __builtin_trap();
        value.Find("app");
    }
    if (reader.Read(value))
        __builtin_trap();
    return 0;
}
