// What the benchmarks' own RTSP clients share: a blocking connection, one request and its whole
// reply, a header or attribute value, and the SETUP URL of the video from a DESCRIBE reply.
#pragma once

#include <string>

namespace bench {

// A TCP connection to host:port, or -1.
int ConnectTcp(const std::string& host, int port);
// Sends one request and reads its reply (headers and a Content-Length body) within five seconds
// for each step; "" on failure.
std::string RtspExchange(int fd, const std::string& request);
// The value after `name` in `text`, up to ";" or the line's end.
std::string RtspField(const std::string& text, const std::string& name);
// The SETUP URL of the first video medium: its "a=control" against the content base.
std::string RtspTrackUrl(const std::string& url, const std::string& describe);

}  // namespace bench
