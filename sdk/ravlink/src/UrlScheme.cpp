#include "UrlScheme.h"

#include <algorithm>
#include <cctype>

namespace ravlink {

UrlScheme SchemeOf(const std::string& url)
{
    const std::size_t colon = url.find("://");
    if (colon == std::string::npos)
        return UrlScheme::Unsupported;
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The RTSP plug-in speaks plain RTSP only; an "rtsps" URL would not get the TLS it asks for.
    if (scheme == "rtsp")
        return UrlScheme::Rtsp;
    if (scheme == "http" || scheme == "https")
        return UrlScheme::Http;
    return UrlScheme::Unsupported;
}

}  // namespace ravlink
