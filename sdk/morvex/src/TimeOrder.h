// Hands a demuxer's frames on in the order of their decoding times across pictures and sound. A
// container may store one kind's frames well after the other kind's of the same time: transport
// stream muxers gather a third of a second of sound into one PES packet and write it after the
// pictures of its end, and the last one before a silence only where the sound resumes. A host that
// paces its output by the frames' times would send that sound late for the sender reports that
// place it, later than a low-latency player waits. A frame waits until the other kind has reached
// its time, for at most kMostBytes or kMostFrames held and a span of stamps: a live source's frames
// kLongestWait, and a live source's kind that stays away that long is not waited for again until it
// comes back, so the other goes out as it arrives. A recording read ahead of its pace waits
// kLongestRecordingWait: the sound before a silence of that length comes only with the sound after
// it. A recording that comes no faster than about its pace (a device's stream pushed as it is
// made) would hold its pictures that long in real time, so once the frames that passed a waiting
// one came in at least half their length of real time, it waits as a live source's does. The
// demuxer's thread owns it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>

#include "ArrivalBound.h"
#include "MediaFrame.h"

namespace morvex {

class TimeOrder {
public:
    static constexpr int64_t kLongestWait = 90000;                // 1 s, 90 kHz
    static constexpr int64_t kLongestRecordingWait = 30 * 90000;  // 30 s
    static constexpr std::size_t kMostBytes = 16 * 1024 * 1024;
    static constexpr std::size_t kMostFrames = 2048;

    // `pictures` and `sound`: whether the stream is said to carry the kind, so worth waiting for;
    // `live`: the frames come as the source sends them; `clock`: microseconds on a steady clock,
    // read as each frame is given.
    TimeOrder(FrameSink& sink, bool pictures, bool sound, bool live,
              std::function<int64_t()> clock = ArrivalMicroseconds);

    // Takes a frame timed on the output's time line, where each kind's times grow.
    void Put(MediaFrame frame);
    // Hands on every frame held, in order: the input has ended.
    void Flush();
    // Drops every frame held.
    void Clear();

private:
    struct Held {
        MediaFrame frame;
        int64_t given = 0;  // when it was given, microseconds on the clock
    };
    struct Kind {
        std::deque<Held> held;
        bool expected = false;
        bool seen = false;
        int64_t latest = 0;  // the decoding time of the kind's latest frame, once seen
    };

    // Hands on the frames that need wait no longer (all of them when `all`).
    void Release(bool all);
    // Whether `held`, which the stamps of the frames given since have passed by `passed`, waits no
    // longer for the other kind; `paced` tells whether those frames came at about their pace.
    bool Overdue(const Held& held, int64_t passed, bool* paced) const;

    FrameSink& m_sink;
    const bool m_live;
    const std::function<int64_t()> m_clock;
    int64_t m_now = 0;  // when the latest frame was given
    Kind m_kinds[2];    // pictures, sound
    std::size_t m_bytes = 0;
    std::size_t m_frames = 0;
};

}  // namespace morvex
