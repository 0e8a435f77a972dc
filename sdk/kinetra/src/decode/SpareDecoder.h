// The decoders a picture source changes to when its share of the cores changes, opened and closed
// away from the play thread: starting and joining libavcodec's frame threads takes longer than the
// play thread can spare between two pictures. One open and one close at a time, each joined by
// this object, at the latest when it goes. Play thread only.
#pragma once

#include <future>
#include <memory>

#include "decode/VideoDecoder.h"

struct AVStream;

namespace kinetra {

class SpareDecoder {
public:
    SpareDecoder() = default;
    SpareDecoder(const SpareDecoder&) = delete;
    SpareDecoder& operator=(const SpareDecoder&) = delete;

    // Starts opening a software decoder of `stream` with `threads` frame threads.
    void Prepare(const AVStream& stream, int threads);
    bool Prepared() const { return m_opening.valid(); }
    // The decoder prepared, once its open has ended; null when none was or it failed.
    std::unique_ptr<VideoDecoder> Take();
    // Closes `decoder`.
    void Retire(std::unique_ptr<VideoDecoder> decoder);

private:
    // Futures of std::async: each waits for its task as it goes.
    std::future<std::unique_ptr<VideoDecoder>> m_opening;
    std::future<void> m_closing;
};

}  // namespace kinetra
