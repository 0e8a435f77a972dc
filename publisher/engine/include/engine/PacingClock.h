// When a local file's pictures are due on the wall clock. The clock starts at the instant the
// first picture is shown: players draw the stream's line through that picture's presentation
// time as it goes out. Each picture is then due at its decoding time on that line (the clock's
// start plus its decoding stamp's distance from the stamp shown at the start), never after it is
// shown, and sound is due at the instant it is shown. So whatever the sending of one picture
// costs shifts none of the pictures after it: the file keeps its own pace, and a picture that is
// already late goes at once. Every picture is paced, so a long group of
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

    // How long to wait at `now` before the picture decoded at `timeStamp` (ms) and shown
    // `presentationDelay` ms later goes out. A stamp `longestGapMs` or more away from the
    // previous one, either way, is a jump: the picture is due a picture's time after the
    // previous one.
    Clock::duration Wait(uint32_t timeStamp, uint32_t presentationDelay, Clock::time_point now,
                         uint32_t longestGapMs);
    // When a packet shown at `timeStamp` (ms) is due on the clock as the pictures set it, without
    // moving it; none before the first picture, when the next starts the clock again, or when
    // the stamp lies `longestGapMs` or more from the latest picture's (another stretch of the
    // file): such a packet goes at once.
    std::optional<Clock::time_point> Due(uint32_t timeStamp, uint32_t longestGapMs) const;
    // The next picture starts the clock again.
    void Restart() { m_restart = true; }

private:
    // The stamp `timeStamp` is due at `due`; the stamps after it count from there.
    void StartAt(uint32_t timeStamp, Clock::time_point due);
    // When the stamp `timeStamp` is due as the clock stands.
    Clock::time_point At(uint32_t timeStamp) const;

    std::atomic<bool> m_restart{true};
    uint32_t m_startStamp = 0;
    uint32_t m_lastStamp = 0;
    Clock::time_point m_startTime;
    Clock::time_point m_lastDue;  // the latest picture's decoding time
    // The latest step between two pictures, a picture's time: 25 a second until one is seen.
    Clock::duration m_pictureTime = std::chrono::milliseconds(40);
};
