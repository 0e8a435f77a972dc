// Video frames that a real GStreamer pipeline decodes from one of our servers.
#pragma once

#include <string>

#include "stream_server/RunCommand.h"

namespace testnet {

// Runs "gst-launch-1.0 -v <pipeline> ! fakesink" for at most `timeoutSeconds` and counts the
// buffers that reach the sink; -1 when the pipeline failed or did not end in time.
inline int GstreamerFrames(const std::string& pipeline, int timeoutSeconds)
{
    const std::string out =
        RunCommand("timeout " + std::to_string(timeoutSeconds) + " gst-launch-1.0 -v " + pipeline +
                   " ! fakesink silent=false 2>&1; echo exit=$?");
    if (out.find("exit=0") == std::string::npos)
        return -1;
    const std::string buffer = "fakesink0: last-message = chain";
    int frames = 0;
    for (std::size_t at = out.find(buffer); at != std::string::npos; at = out.find(buffer, at + 1))
        ++frames;
    return frames;
}

}  // namespace testnet
