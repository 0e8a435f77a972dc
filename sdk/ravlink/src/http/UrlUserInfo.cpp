/*
 * Splits the credentials off a URL and puts them back only on URLs of the same origin. The
 * constructor finds the authority, cuts out what precedes its last '@' and records the lower-cased
 * origin of the rest. Restore locates the authority of a later URL in the same way and compares
 * origins before it inserts anything.
 */
#include "UrlUserInfo.h"

#include <algorithm>
#include <cctype>

namespace ravlink {

namespace {

struct Authority {
    std::size_t begin = std::string::npos;  // after "://"
    std::size_t end = std::string::npos;    // at the path, query or fragment, or the end
    std::size_t at = std::string::npos;     // the last '@' inside, if any
};

// RFC 3986 3.2: the authority runs from "//" to the next '/', '?' or '#'.
Authority FindAuthority(const std::string& url)
{
    Authority authority;
    const std::size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return authority;
    authority.begin = scheme + 3;
    authority.end = url.find_first_of("/?#", authority.begin);
    if (authority.end == std::string::npos)
        authority.end = url.size();
    const std::size_t at = url.rfind('@', authority.end - 1);
    if (at != std::string::npos && at >= authority.begin && authority.end > authority.begin)
        authority.at = at;
    return authority;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// "scheme://host[:port]" of a URL without user information, in lower case.
std::string OriginOf(const std::string& url, const Authority& authority)
{
    if (authority.begin == std::string::npos)
        return std::string();
    return Lower(url.substr(0, authority.end));
}

}  // namespace

UrlUserInfo::UrlUserInfo(const std::string& url) : bare(url)
{
    const Authority authority = FindAuthority(url);
    if (authority.at != std::string::npos) {
        userInfo = url.substr(authority.begin, authority.at - authority.begin);
        bare = url.substr(0, authority.begin) + url.substr(authority.at + 1);
    }
    origin = OriginOf(bare, FindAuthority(bare));
}

std::string UrlUserInfo::Restore(const std::string& url) const
{
    const Authority authority = FindAuthority(url);
    if (userInfo.empty() || authority.begin == std::string::npos ||
        authority.at != std::string::npos || OriginOf(url, authority) != origin)
        return url;
    return url.substr(0, authority.begin) + userInfo + "@" + url.substr(authority.begin);
}

}  // namespace ravlink
