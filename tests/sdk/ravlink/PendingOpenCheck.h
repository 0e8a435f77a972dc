// A check shared by the HTTP and the RTSP tests of the stream-client layer's C interface.
#pragma once

#include <string>

namespace testhttp {

// Opens `url`, whose server never answers, with a long bound and closes the session from another
// thread after 200 ms: the open must end at once with RVL_ERR_CONNECT and deliver nothing.
void ExpectCloseEndsPendingOpen(const std::string& url);

}  // namespace testhttp
