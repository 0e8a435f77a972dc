// Which way of pulling a URL takes: only these schemes reach the network code, so that no URL can
// name a local file or another protocol.
#pragma once

#include <string>

namespace ravlink {

enum class UrlScheme { Rtsp, Http, Unsupported };

// rtsp gives Rtsp (rtsps is not carried); http and https give Http; the scheme is compared
// without case.
UrlScheme SchemeOf(const std::string& url);

}  // namespace ravlink
