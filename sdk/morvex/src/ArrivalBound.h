// A live source's stamps say where its frames lie, but their arrival is the truth: a camera whose
// clock crawls 40 times slow, races ten times fast, stands still or leaps would otherwise be
// published with no segment for minutes, segments that claim ten times their media, or one segment
// and then none. A live frame keeps its stamp while that lies within the bound of where its arrival
// puts it (the bound the sender reports are held to, on the same line), so a network's jitter and
// bursts keep the camera's own timing. A clock that drifts beyond it holds its frames at the
// bound, every track alike; one that leaps beyond it in a step of its own stamps goes on from the
// newest frame as the arrival does. A network that held the frames longer than the bound (a
// stall) is not the clock: the frames after it keep their stamps, as late as the stall left them,
// until the burst after it has caught up with their arrival; only a clock that falls further
// behind is held, at the bound counted from there. A recording fed faster than real time keeps
// its stamps, so the hosts name their live sources. Pure: the caller gives the places.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <utility>

#include "media/rtp/ReportedLineUp.h"

namespace morvex {

// How far a live frame may lie from where its arrival puts it, 90 kHz.
constexpr int64_t kArrivalBound = media::ReportedLineUp::kBound;

// When a live frame arrives: microseconds on a steady clock.
int64_t ArrivalMicroseconds();

// Where a frame went and where its arrival put it, 90 kHz on one line, and how far behind the bound
// a stall of the network left it (the line has not caught up with its arrival by that much).
struct ArrivedFrame {
    int64_t placed = 0;
    int64_t arrived = 0;
    int64_t withheld = 0;
};

// Where a live frame stamped at `stamped` that arrived at `arrived` goes, given the newest frame
// placed before it (none for a track's first).
ArrivedFrame LivePlace(int64_t stamped, int64_t arrived, const std::optional<ArrivedFrame>& newest);

// One live track's frames in the order they come, 90 kHz. The newest frame is placed by LivePlace
// and moves the track's line; distances between frames (a picture shown before the newest, a
// picture's decoding before its showing) are stretched or squeezed as the newest's step was, so
// the order in which they are shown holds whatever the clock does. One owner thread.
class LiveLine {
public:
    // The newest frame, `ticks` on its own clock and `stamped` where the caller's line puts it:
    // how far the line moves (0 when the stamp is believed).
    int64_t Advance(int64_t ticks, int64_t stamped, int64_t arrived);
    // Where a frame shown before the newest, at `ticks` on its clock, lies; none when it lies
    // further behind than the bound (a clock that went back: a newest frame of its own).
    std::optional<int64_t> Behind(int64_t ticks) const;
    // `distance` on the frames' clock as the newest's step scaled it.
    int64_t Scaled(int64_t distance) const { return distance * m_stretchPlaced / m_stretchStamped; }

private:
    std::optional<ArrivedFrame> m_newest;
    int64_t m_latest = 0;  // the newest frame's time on its own clock
    // How the newest's step from the one before was scaled to follow the arrival: placed /
    // stamped.
    int64_t m_stretchPlaced = 1;
    int64_t m_stretchStamped = 1;
};

// Where a stream's pictures went, for the sound stamped on the same clock: the sound goes where
// its pictures' line puts its time, not where its own arrival would. A muxer stores sound up to
// most of a second from the pictures of its time, so two lines each held to its own kind's
// arrival would carry the sound that far from its pictures whenever the bound moves them (a
// stall and the burst after it, a clock that drifts out), and a sound line left standing over a
// silence would resume where the pictures no longer are. One owner thread.
class PictureLine {
public:
    // A picture decoded at `decoded` and shown at `shown` on the stream's clock was placed to be
    // shown at `placed`; it arrived at `arrived` (90 kHz on the same line).
    void Note(int64_t decoded, int64_t shown, int64_t placed, int64_t arrived);
    bool Empty() const { return m_shown.empty(); }
    // The newest picture's decoding stamp: every picture shown up to it is known.
    int64_t Newest() const { return m_newestDecoded; }
    // Where the line puts the sound frame stamped `stamped`, the next in order: at its distance
    // between the pictures shown around it as far as its stamp lies between theirs (before the
    // first or after the last at its distance from that one, scaled as the line is), and never
    // before the frame placed before it, though the bound scaled two pictures around it out of
    // their order.
    int64_t Place(int64_t stamped);
    // `distance` on the stream's clock as the line placed the pictures it holds: the stamps of a
    // clock that races or crawls squeezed or stretched to their arrival.
    int64_t Scaled(int64_t distance) const;
    // `distance` on the stream's clock, squeezed as far as most of the latest pictures came faster
    // than their stamps claim: a clock that races claims ten times the time that passed, from the
    // first picture on, where the bound still believes its stamps. Never stretched, and a stall
    // of the network is one step among many: it is not the camera's time.
    int64_t Squeezed(int64_t distance) const;

private:
    // How many of the latest pictures' steps tell how fast they come: two seconds at 25 a second.
    static constexpr std::size_t kSteps = 50;

    // The pictures shown in the latest kArrivalBound of their stamps or of their arrival: where
    // each was shown by its stamp, and where it was placed.
    std::map<int64_t, std::pair<int64_t, int64_t>> m_shown;  // shown: placed, arrived
    // The latest pictures' steps in decoding order: on their stamps, and in their arrival.
    std::deque<std::pair<int64_t, int64_t>> m_steps;
    int64_t m_newestDecoded = 0;
    int64_t m_newestArrived = 0;
    std::optional<int64_t> m_latestPlaced;  // the sound placed last on this stretch
};

}  // namespace morvex
