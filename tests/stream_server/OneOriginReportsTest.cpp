// The reports a publish's HLS transform gets of the one time line its tracks count from: a new
// source's tracks are reported at the line's instant of their first packets, however many times
// each track's RTP time wrapped before (every 13.3 hours at 90 kHz, 27 hours at 44.1 kHz).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "media/rtp/RtcpSenderReport.h"
#include "media/rtp/RtpCodecFactory.h"
#include "media/rtp/RtpPacket.h"
#include "proto/OneOriginReports.h"

namespace pelliton {
namespace {

constexpr uint32_t kRate[2] = {90000, 44100};  // video, audio

const MediaHeader kHeader(MAGIC_MEDIA_HEADER, MEDIA_HEADER_VERSION, 0, SYSTEM_RTP, VIDEO_H264,
                          AUDIO_AAC, 1, 16, 44100, 64000);

// The packet of track `kind` at `seconds` on the line, from source `ssrc`.
std::vector<uint8_t> Packet(int kind, double seconds, uint32_t ssrc)
{
    std::vector<uint8_t> packet;
    const auto ticks = static_cast<uint64_t>(std::llround(seconds * kRate[kind]));
    media::AppendRtpHeader(packet, kind == 0 ? 96 : media::RtpAudioPayloadType(AUDIO_AAC), false, 1,
                           static_cast<uint32_t>(ticks), ssrc);
    packet.resize(100, 0);
    return packet;
}

TEST(OneOriginReportsTest, NewSourcesAreReportedWhereTheLineHasThemAcrossWraps)
{
    const struct {
        const char* name;
        double switchAt;  // s into the publish: both tracks' new source begins
    } cases[] = {
        {"after 30 minutes", 1800},
        {"after 14 hours", 14 * 3600},
        {"after 20 hours", 20 * 3600},
        {"after 30 hours", 30 * 3600},
    };
    for (const auto& c : cases) {
        OneOriginReports reports(kHeader);
        // The first source sends each track every half hour until the switch.
        for (double at = 0; at < c.switchAt; at += 1800) {
            for (int kind : {0, 1}) {
                const auto packet = Packet(kind, at, 0x1000 + kind);
                reports.Before(packet.data(), packet.size());
            }
        }
        for (int kind : {0, 1}) {
            const auto packet = Packet(kind, c.switchAt, 0x2000 + kind);
            const std::vector<uint8_t> bytes = reports.Before(packet.data(), packet.size());
            media::SenderReport report;
            ASSERT_TRUE(media::ReadSenderReport(bytes.data(), bytes.size(), report)) << c.name;
            EXPECT_EQ(report.ssrc, 0x2000u + kind) << c.name;
            EXPECT_NEAR(static_cast<double>(report.ntp) / 4294967296.0, c.switchAt, 0.001)
                << c.name << (kind == 0 ? ": video" : ": audio");
        }
    }
}

// A publish whose line stands hours on when its first packets come: each track's RTP time may have
// wrapped a different number of times (video every 13.3 hours, sound at 44.1 kHz every 27), so the
// track that comes second is put at the instant its stamp names next to the first track's, with the
// wraps of both read, and the two reports name one instant.
TEST(OneOriginReportsTest, TracksThatBeginAfterWrapsAreReportedAtOneInstant)
{
    const double startsAt[] = {1800, 14 * 3600, 20 * 3600, 30 * 3600, 50 * 3600};
    for (double start : startsAt) {
        for (int first : {0, 1}) {
            SCOPED_TRACE(testing::Message()
                         << start / 3600 << " h, " << (first == 0 ? "video" : "sound") << " first");
            OneOriginReports reports(kHeader);
            double seconds[2] = {};
            for (int kind : {first, 1 - first}) {
                // The second track's first packet stands 20 ms after the first's.
                const double at = start + (kind == first ? 0.0 : 0.02);
                const auto packet = Packet(kind, at, 0x1000 + kind);
                const std::vector<uint8_t> bytes = reports.Before(packet.data(), packet.size());
                media::SenderReport report;
                ASSERT_TRUE(media::ReadSenderReport(bytes.data(), bytes.size(), report));
                seconds[kind] = static_cast<double>(report.ntp) / 4294967296.0 - at;
            }
            EXPECT_NEAR(seconds[1], seconds[0], 0.001);
        }
    }
}

}  // namespace
}  // namespace pelliton
