// The RTSP reason phrases (RFC 2326 7.1.1).
#pragma once

namespace pelliton {

// The phrase of a status code, or "" for a code without one.
const char* RVH_RtspReason(int status);

}  // namespace pelliton
