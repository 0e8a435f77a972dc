// One RTSP request and the reply being built for it, as the handler hands it to a publish
// session: the decoded request, where it came from, and the status, header lines and body of
// the reply. Lives for one request on one work thread.
#pragma once

#include <string>

#include "codec/RVH_HttpRequest.h"
#include "net/RVH_SessionId.h"

namespace pelliton {

struct RtspExchange {
    RtspExchange(const RVH_HttpRequest& rtspRequest, RVH_SessionId from)
        : request(rtspRequest), connection(from)
    {
    }

    const RVH_HttpRequest& request;
    RVH_SessionId connection;
    std::string clientIp;
    std::string localIp;  // the connection's own address: what URLs and the SDP name
    int serverPort = 0;
    std::string streamPath;    // the request URL's path without "/trackID=N": "live/cam1"
    int track = -1;            // N of a "/trackID=N" URL, else -1
    int connectionTracks = 0;  // SETUP: the client tracks the connection holds in every publish

    // The session has sent the reply itself (PLAY): the handler writes none.
    bool replied = false;

    int status = 200;
    std::string headers;  // complete lines, each ending with "\r\n"
    std::string body;

    // The request's value of a header (case-insensitive name), or "".
    std::string Header(const char* name) const
    {
        const std::string* value = request.getHeaderValue(name);
        return value != nullptr ? *value : std::string();
    }
    // The request's "Session" without its parameters (";timeout=...").
    std::string SessionId() const
    {
        const std::string value = Header("Session");
        return value.substr(0, value.find(';'));
    }
};

}  // namespace pelliton
