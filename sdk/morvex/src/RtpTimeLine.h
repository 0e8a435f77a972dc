// Puts the tracks of one RTP session on one 90 kHz time line, as RTSP receivers do: each track's
// RTP time counts from its own random origin, so until the sender reports say how the tracks'
// clocks relate, each track begins where its first packet arrived; once both tracks have a
// report, a track none of whose frames went out takes its place on the other's line at once.
// Reports that contradict the arrival by more than ReportedLineUp::kBound are ignored, and no
// track lies further than that bound from where its arrival put it (but for what a network stall
// held back, until the burst after it catches up): a camera's lying clock cannot carry its sound
// away from its pictures. Otherwise the track that lies ahead by the
// reports' wall clock is moved later, never earlier. The first reports after a track begins
// replace the line its arrival drew at once, leaving one gap in the track ahead: the first
// packets of a loaded receiver may come tenths of a second apart, and players would show that
// for seconds. Later reports move a track by at most 4 ms a frame (a tenth of a picture at 25 a
// second), which no player notices where a jump would be seen or heard: small gaps open and no
// frame lands before the end of the one before, which players refuse. A frame shown before one
// sent earlier (a B picture) keeps the place the later one took, so the order in which they are
// shown holds. A live source's line also follows the arrival of its frames (LivePlace): a frame
// whose clock has carried it beyond the arrival bound moves the track's line, so a clock that
// crawls, races, stands still or leaps is published at the pace its frames come in. Pure: the
// caller gives arrival times. One owner thread.
#pragma once

#include <cstdint>

#include "ArrivalBound.h"
#include "media/rtp/ReportedLineUp.h"

namespace morvex {

class RtpTimeLine {
public:
    enum Track { kVideo = 0, kAudio = 1 };
    // `live`: the frames' places are bounded by their arrival.
    explicit RtpTimeLine(bool live = false) : m_live(live) {}
    // The most a track's place moves for one frame while a report corrects it, 90 kHz.
    static constexpr int64_t kStep = 360;

    // The track's first packet: its RTP time (wraps counted), its clock rate and its arrival in
    // microseconds on a steady clock.
    void Begin(Track track, int64_t rtpTime, uint32_t clock, int64_t arrivalUs);
    bool Begun(Track track) const { return m_lines[track].begun; }
    // A sender report of a begun track: the RTP time it names (wraps counted) at the sender's
    // wall-clock instant `ntp` (NTP, 32.32 fixed point).
    void Report(Track track, int64_t rtpTime, uint64_t ntp);
    // The 90 kHz time of the track's frame at `rtpTime`, for each frame in order, arrived at
    // `arrivalUs` (the clock of Begin).
    int64_t Place(Track track, int64_t rtpTime, int64_t arrivalUs);

private:
    struct Line {
        bool begun = false;
        uint32_t clock = 90000;
        int64_t offset = 0;          // added to the RTP time in 90 kHz
        int64_t arrival = 0;         // the offset that the first packet's arrival gave
        int64_t target = 0;          // where the reports put the offset
        bool placed = false;         // a frame went out on the line: it moves in steps from now on
        bool redraw = false;         // the next step goes all the way to the target
        int64_t latest = INT64_MIN;  // the latest RTP time placed, 90 kHz
        LiveLine live;
        bool reported = false;
        int64_t reportRtp = 0;
        uint64_t reportNtp = 0;
    };

    int64_t Ticks(const Line& line, int64_t rtpTime) const;
    // A live track's frame: the newest moves the track's whole line (its place, the reports'
    // target and its arrival) by what keeps it within the arrival bound.
    int64_t PlaceLive(Line& line, int64_t ticks, int64_t arrivalUs);
    // The offsets that the two tracks' latest reports give.
    void Retarget();

    const bool m_live;
    Line m_lines[2];
    media::ReportedLineUp m_reports{"morvex"};
    // The reports have related the tracks since the latest track began.
    bool m_related = false;
    bool m_haveOrigin = false;
    int64_t m_originUs = 0;
};

}  // namespace morvex
