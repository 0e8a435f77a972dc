#include "rtspcore/LogMask.h"

namespace rtspcore {

std::string MaskUrlCredentials(const std::string& url)
{
    const auto scheme = url.find("://");
    const size_t authority = scheme == std::string::npos ? 0 : scheme + 3;
    const auto slash = url.find('/', authority);
    const auto at = url.rfind('@', slash == std::string::npos ? std::string::npos : slash);
    if (at == std::string::npos || at < authority) {
        return url;
    }
    return url.substr(0, authority) + "***" + url.substr(at);
}

}  // namespace rtspcore
