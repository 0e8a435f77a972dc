// The stream client's split of a URL's user information: never crashes, and a URL with user
// information is restored to itself from its bare form.
#include <cstdint>
#include <string>

#include "http/UrlUserInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string url(reinterpret_cast<const char*>(data), size);
    const ravlink::UrlUserInfo split(url);
    if (!split.userInfo.empty() && split.Restore(split.bare) != url)
        __builtin_trap();
    return 0;
}
