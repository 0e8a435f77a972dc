// The module's RTSP host as the benchmark drives it through the C interface: one camera publish
// fed at its pace, and players over interleaved TCP that read all of it or none.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "RtpTestStream.h"

namespace neverreaders {

class ModuleRtspHost {
public:
    // Starts the module's RTSP server on a free port; false when it cannot.
    bool Start();
    void Stop();
    // A started publish of the stream under `name`, or -1.
    int32_t Publish(const std::string& name, const pellitonhost::RtpTestStream& stream);
    // Pushes the packets a frame each 40 ms; ends the publish after the last.
    static bool Push(int32_t slot, const pellitonhost::RtpTestStream& stream);

    // A player of `name` over interleaved TCP that reads every byte until it goes, or reads none
    // (a small receive buffer, never emptied); null when the server refused it.
    class Player {
    public:
        virtual ~Player() = default;
    };
    std::unique_ptr<Player> Play(const std::string& name, bool reading) const;

private:
    int m_port = 0;
};

}  // namespace neverreaders
