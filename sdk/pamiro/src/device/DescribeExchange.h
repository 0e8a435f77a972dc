// One authenticated DESCRIBE of a URL on a loop of its own, on the caller's thread: how the layer
// logs in and reads a channel's description when no stream of it is running.
#pragma once

#include <cstdint>
#include <string>

namespace pamiro {

// The layer's error code; `sdp` receives the description on success.
uint32_t DescribeOnce(const std::string& url, const std::string& user, const std::string& password,
                      int timeoutMs, std::string& sdp);

}  // namespace pamiro
