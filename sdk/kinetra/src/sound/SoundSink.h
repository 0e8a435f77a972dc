// Where the sound output writes the mix: the sound device, or a stand-in that a test listens
// through. Used on the output's own thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace kinetra {

class SoundSink {
public:
    // Makes a sink on the output's thread; null when there is nothing to play on.
    using Maker = std::function<std::unique_ptr<SoundSink>()>;

    virtual ~SoundSink() = default;
    // Stereo frames at the mixer's rate the sink takes now.
    virtual int FreeFrames() = 0;
    virtual void Write(const int16_t* samples, int frames) = 0;
    // Drops what it holds and has not played yet.
    virtual void Drop() = 0;
};

}  // namespace kinetra
