// When a local file's pictures are due on the wall clock. Each picture is due at the time the
// clock started plus its time stamp's distance from the stamp it started at, so whatever the
// sending of one picture costs shifts none of the pictures after it: the file keeps its own pace,
// and a picture that is already late goes at once. Every picture is paced, so a long group of
// pictures is no jump. Stamps that jump between two pictures (a hole in the recording, a clock
// that leaps or goes back) do not stop the media's pace: the picture after the jump is due a
// picture's time after the one before it. The clock starts again from now only after a pause and
// when the source has fallen so far behind that catching up would flood the players. One thread
// paces; Restart may come from any.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

class PacingClock {
public:
    using Clock = std::chrono::steady_clock;
    // A source this late starts over from the picture at hand instead of catching up.
    static constexpr std::chrono::milliseconds kMostBehind{1000};

    // How long to wait at `now` before the picture stamped `timeStamp` (ms) goes out. A stamp
    // `longestGapMs` or more away from the previous one, either way, is a jump: the picture is due
    // a picture's time after the previous one.
    Clock::duration Wait(uint32_t timeStamp, Clock::time_point now, uint32_t longestGapMs);
    // When a packet stamped `timeStamp` (ms) is due on the clock as the pictures set it, without
    // moving it; none before the first picture, when the next starts the clock again, or when
    // the stamp lies `longestGapMs` or more from the latest picture's (another stretch of the
    // file): such a packet goes at once.
    std::optional<Clock::time_point> Due(uint32_t timeStamp, uint32_t longestGapMs) const;
    // The next picture starts the clock again.
    void Restart() { m_restart = true; }

private:
    // The picture stamped `timeStamp` is due at `due`; the stamps after it count from there.
    void StartAt(uint32_t timeStamp, Clock::time_point due);

    std::atomic<bool> m_restart{true};
    uint32_t m_startStamp = 0;
    uint32_t m_lastStamp = 0;
    Clock::time_point m_startTime;
    Clock::time_point m_lastDue;  // the latest picture's
    // The latest step between two pictures, a picture's time: 25 a second until one is seen.
    Clock::duration m_pictureTime = std::chrono::milliseconds(40);
};
