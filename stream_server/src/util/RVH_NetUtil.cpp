#include "util/RVH_NetUtil.h"

#include <cstdio>
#include <cstring>

#include <arpa/inet.h>

namespace pelliton {

void RVH_ErrorText(int code, char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return;
    char scratch[256];
    // GNU strerror_r returns its own text or fills scratch; either way a terminated string.
    const char* text = strerror_r(code, scratch, sizeof scratch);
    std::snprintf(buffer, size, "%s", text);
}

int RVH_CheckIpv4(const char* text, uint32_t* address)
{
    in_addr parsed{};
    if (text == nullptr || inet_pton(AF_INET, text, &parsed) != 1)
        return 0;
    if (address != nullptr)
        *address = parsed.s_addr;
    return 1;
}

}  // namespace pelliton
