// Credentials never reach a log: the user information of a URL is masked wherever a line names one.
#pragma once

#include <string>

namespace rtspcore {

// "rtsp://user:pw@host/x" -> "rtsp://***@host/x"; URLs without user information stay as they are.
std::string MaskUrlCredentials(const std::string& url);

// An SDP text with the keys of its "a=crypto" and "a=key-mgmt" lines masked.
std::string MaskSdpKeys(const std::string& sdp);

}  // namespace rtspcore
