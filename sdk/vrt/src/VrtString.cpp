// String helpers of the portability runtime.
#include "vrt.h"

#include <strings.h>

#include <cstring>

extern "C" int32_t VRT_Init(void)
{
    return 0;
}

extern "C" void VRT_Fini(void) {}

extern "C" int32_t VRT_Strncasecmp(const char* a, const char* b, size_t count)
{
    if (a == nullptr || b == nullptr) {
        return a == b ? 0 : 1;
    }
    return strncasecmp(a, b, count);
}

extern "C" char* VRT_Strncpy(char* dest, const char* src, size_t count)
{
    // Front to back, one character at a time, so that moving a tail forward in place is safe.
    size_t i = 0;
    for (; i < count && src[i] != '\0'; ++i) {
        dest[i] = src[i];
    }
    if (i < count) {
        dest[i] = '\0';
    }
    return dest;
}

extern "C" const char* VRT_Strstr(const char* text, const char* part)
{
    if (text == nullptr || part == nullptr) {
        return nullptr;
    }
    return std::strstr(text, part);
}
