/*
 * Replaces secrets in URLs and SDP texts with "***" and leaves the rest readable for a log.
 */
#include "rtspcore/LogMask.h"

namespace rtspcore {

std::string MaskUrlCredentials(const std::string& url)
{
    const auto scheme = url.find("://");
    const size_t authority = scheme == std::string::npos ? 0 : scheme + 3;
    const auto slash = url.find('/', authority);
    // Searching backwards from the first slash finds the last '@' of the authority, so an '@'
    // inside a password is masked too and one in the path is ignored.
    const auto at = url.rfind('@', slash == std::string::npos ? std::string::npos : slash);
    if (at == std::string::npos || at < authority) {
        return url;
    }
    return url.substr(0, authority) + "***" + url.substr(at);
}

std::string MaskSdpKeys(const std::string& sdp)
{
    std::string out;
    size_t pos = 0;
    while (pos < sdp.size()) {
        size_t end = sdp.find('\n', pos);
        end = end == std::string::npos ? sdp.size() : end + 1;
        const std::string line = sdp.substr(pos, end - pos);
        if (line.compare(0, 9, "a=crypto:") == 0 || line.compare(0, 11, "a=key-mgmt:") == 0) {
            // Everything after the colon goes, the line end included, hence the new one.
            out += line.substr(0, line.find(':') + 1) + "***\r\n";
        } else {
            out += line;
        }
        pos = end;
    }
    return out;
}

}  // namespace rtspcore
