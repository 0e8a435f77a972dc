// Gives video frames that arrive with presentation times only (RTP) the decoding times that FLV
// needs: growing, never later than the frame's presentation time, whatever the reordering of
// B-pictures. Frames are held back a few frames; each leaves with the presentation time of the
// frame `kShift` places earlier in presentation order as its decoding time. One owner thread.
#pragma once

#include <cstdint>
#include <deque>
#include <set>
#include <vector>

namespace ravhost {

class DecodingClock {
public:
    // The reordering depth covered (B-pyramids of two levels) and the frames held for it.
    static constexpr int kShift = 2;
    static constexpr std::size_t kHeld = 4;

    struct Frame {
        int64_t pts = 0;  // 90 kHz, from the stream's first frame
        int64_t dts = 0;
        std::vector<uint8_t> body;
        bool keyFrame = false;
    };

    // Takes a frame in decoding order; frames whose decoding time is known go to `out`.
    void Push(Frame frame, std::vector<Frame>& out);
    // Lets the held frames go (end of stream).
    void Flush(std::vector<Frame>& out);

private:
    void Release(std::vector<Frame>& out);

    std::deque<Frame> m_held;
    std::multiset<int64_t> m_pending;  // presentation times not yet used as decoding times
    int64_t m_released = 0;
    int64_t m_lastDts = INT64_MIN;
};

}  // namespace ravhost
