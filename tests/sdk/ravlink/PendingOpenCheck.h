// A check shared by the HTTP and the RTSP tests of the stream-client layer's C interface.
#pragma once

#include <functional>
#include <string>

namespace testhttp {

// Opens `url`, whose server never answers, with a long bound and closes the session from another
// thread once `requestArrived` holds (the open waits for the answer then): the open must end at
// once with RVL_ERR_CONNECT and deliver nothing.
void ExpectCloseEndsPendingOpen(const std::string& url,
                                const std::function<bool()>& requestArrived);

}  // namespace testhttp
