// Turns a live RTSP stream into what the layer hands on: the 40-byte media header built from the
// session description (program stream, with the video and audio codecs it offers), then program
// stream bytes from the RTP packets. The output starts at the first video key frame, with the
// description's parameter sets put in front of key frames that carry none, so that a reader can
// decode from its first byte. One owner thread; pure apart from the clock value it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "media/MediaHeader.h"
#include "media/ps/ProgramStreamWriter.h"
#include "media/rtp/ReportedLineUp.h"
#include "media/rtp/RtpUnpacker.h"
#include "media/sdp/SdpInfo.h"

namespace pamiro {

class StreamPackager {
public:
    // Takes the first video and the first audio medium of `sdp` that can be unpacked and carried
    // in a program stream.
    explicit StreamPackager(const media::SdpInfo& sdp);
    ~StreamPackager();
    StreamPackager(const StreamPackager&) = delete;
    StreamPackager& operator=(const StreamPackager&) = delete;

    bool HasStreams() const { return m_video || m_audio; }
    // Whether the medium at this index of the description (0 or 1) is carried.
    bool Carries(std::size_t mediaIndex) const;
    const MediaHeader& Header() const { return m_header; }

    // One RTP packet of a carried medium, received at `nowUs` (any steady clock): appends the
    // program stream bytes it completes to `out`.
    void Feed(std::size_t mediaIndex, const uint8_t* packet, std::size_t size, int64_t nowUs,
              std::vector<uint8_t>& out);

    // A sender report of a carried medium: the sender's wall clock (NTP, 32.32 fixed point) at one
    // of its RTP times. The first report of each medium lines the sound up with the pictures,
    // within the bound that ReportedLineUp keeps.
    void OnSenderReport(std::size_t mediaIndex, uint64_t ntp, uint32_t rtpTime);

    // The picture size of the newest sequence parameter set (description or stream); 0 x 0 when
    // none was seen.
    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }

private:
    struct Track;

    Track* TrackOf(std::size_t mediaIndex) const;
    void WriteUnit(Track& track, media::AccessUnit& unit, std::vector<uint8_t>& out);
    int64_t Pts90k(Track& track, uint32_t rtpTimestamp);
    void AlignSoundToPictures(Track& audio);
    void TakeVideoUnit(Track& track, media::AccessUnit& unit);

    std::unique_ptr<Track> m_video;
    std::unique_ptr<Track> m_audio;
    media::ProgramStreamWriter m_writer;
    media::ReportedLineUp m_reports{"pamiro"};
    MediaHeader m_header;
    bool m_videoStarted = false;
    bool m_haveStart = false;
    int64_t m_startUs = 0;
    int64_t m_firstPicturePts = -1;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
};

}  // namespace pamiro
