#include "RtpTimeLine.h"

#include <algorithm>
#include <optional>

#include "ArrivalBound.h"

namespace morvex {

int64_t RtpTimeLine::Ticks(const Line& line, int64_t rtpTime) const
{
    return rtpTime * 90000 / line.clock;
}

void RtpTimeLine::Begin(Track track, int64_t rtpTime, uint32_t clock, int64_t arrivalUs)
{
    if (!m_haveOrigin) {
        m_haveOrigin = true;
        m_originUs = arrivalUs;
    }
    Line& line = m_lines[track];
    line.begun = true;
    line.clock = clock != 0 ? clock : 90000;
    line.placed = false;
    line.reported = false;
    line.redraw = false;
    m_related = false;
    line.offset = (arrivalUs - m_originUs) * 9 / 100 - Ticks(line, rtpTime);
    line.arrival = line.offset;
    line.target = line.offset;
    Retarget();
}

void RtpTimeLine::Report(Track track, int64_t rtpTime, uint64_t ntp)
{
    Line& line = m_lines[track];
    if (!line.begun)
        return;
    line.reported = true;
    line.reportRtp = rtpTime;
    line.reportNtp = ntp;
    Retarget();
}

void RtpTimeLine::Retarget()
{
    Line& audio = m_lines[kAudio];
    Line& video = m_lines[kVideo];
    if (!video.reported || !audio.reported)
        return;
    const std::optional<int64_t> correction =
        m_reports.Correction({Ticks(video, video.reportRtp) + video.arrival, video.reportNtp},
                             {Ticks(audio, audio.reportRtp) + audio.arrival, audio.reportNtp});
    if (!correction)
        return;
    // The first relation the reports give replaces the one drawn from arrivals at once: a
    // loaded receiver may have taken the tracks' first packets some tenths of a second apart,
    // which a slew would carry for seconds. Later reports only refine it.
    const bool redraw = !m_related;
    m_related = true;
    // How far the pictures' line must lie after the sound's for the two report instants to land
    // where the reports' wall clock has them.
    const int64_t wanted = video.arrival - audio.arrival + *correction;
    const int64_t now = video.offset - audio.offset;
    if (!audio.placed) {
        audio.target = video.offset - wanted;
        video.target = video.offset;
    } else if (!video.placed) {
        video.target = audio.offset + wanted;
        audio.target = audio.offset;
    } else {
        // The track that is ahead waits for the other.
        video.target = video.offset + std::max<int64_t>(0, wanted - now);
        audio.target = audio.offset + std::max<int64_t>(0, now - wanted);
    }
    for (Line* line : {&video, &audio}) {
        line->target = std::clamp(line->target, line->arrival - media::ReportedLineUp::kBound,
                                  line->arrival + media::ReportedLineUp::kBound);
        line->redraw = redraw;
    }
}

int64_t RtpTimeLine::Place(Track track, int64_t rtpTime, int64_t arrivalUs)
{
    Line& line = m_lines[track];
    const int64_t ticks = Ticks(line, rtpTime);
    if (!line.placed) {
        line.offset = line.target;
    } else if (ticks > line.latest) {
        // The line moves at a frame newer than all before it, so that the frames shown before
        // it (B pictures) follow it onto the new line and keep their order.
        const int64_t most = line.redraw ? std::max(kStep, line.target - line.offset) : kStep;
        line.offset += std::clamp(line.target - line.offset, int64_t{0}, most);
        line.redraw = false;
    }
    line.placed = true;
    if (m_live)
        return PlaceLive(line, ticks, arrivalUs);
    line.latest = std::max(line.latest, ticks);
    return ticks + line.offset;
}

int64_t RtpTimeLine::PlaceLive(Line& line, int64_t ticks, int64_t arrivalUs)
{
    if (const std::optional<int64_t> behind = line.live.Behind(ticks))
        return *behind;
    const int64_t shift =
        line.live.Advance(ticks, ticks + line.offset, (arrivalUs - m_originUs) * 9 / 100);
    // The whole line moves with the frame: the reports' target and the arrival they are held to.
    line.offset += shift;
    line.target += shift;
    line.arrival += shift;
    return ticks + line.offset;
}

}  // namespace morvex
