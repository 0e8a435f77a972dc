// Keeps the user information of an HTTP URL ("user:password@") away from libavformat's log lines:
// the input is opened under the URL without it, and every open of the same origin (the playlist,
// its segments and keys) gets it back just before the connection is made.
#pragma once

#include <string>

namespace ravlink {

struct UrlUserInfo {
    // Splits `url`; without user information `userInfo` stays empty.
    explicit UrlUserInfo(const std::string& url);

    std::string bare;      // the URL without its user information
    std::string userInfo;  // "user:password", without the '@'
    std::string origin;    // "scheme://host[:port]" in lower case

    // `url` with the user information put back when it has none and names the same origin;
    // otherwise `url` unchanged, so the credentials never go to another server.
    std::string Restore(const std::string& url) const;
};

}  // namespace ravlink
