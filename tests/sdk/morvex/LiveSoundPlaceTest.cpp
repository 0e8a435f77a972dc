// A camera's transport stream whose arrival misbehaves (stalls of 2 to 10 s and the burst or the
// faster pace that catches up after them, a wandering delay, frames that come at half their pace, a
// whole stream at once) and whose clock tells the truth, races ten times fast or leaps an hour,
// with B pictures and without: every frame is kept, the pictures' decoding never goes back, and
// every sound frame goes, in its order, between the pictures shown around the time it was taken,
// wherever they went, though its muxer stored it apart from them. A stall is the network, not the
// camera's clock: the frames of a true clock keep their stamps through it, each picture shown
// within its own B-picture delay of its decoding, where a pace the camera cannot keep or a clock
// that lies moves the line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ArrivalBound.h"
#include "DemuxFrameSource.h"
#include "MediaFrame.h"
#include "MorvexTestKit.h"
#include "media/MediaHeader.h"
#include "media/StampDistance.h"

namespace {

using morvex::MediaFrame;

constexpr int64_t kPicture = 90000 / 25;

// How far a sound frame may lie outside the places of the pictures shown around its time: half a
// picture, and a picture more for each B picture, as the bound scales each picture's showing by
// its own step and may show the pictures around the sound out of their order while the sound
// keeps its own.
int64_t InStep(int bPictures)
{
    return kPicture / 2 + bPictures * kPicture;
}

constexpr int64_t kSecond = 90000;
constexpr int64_t kHour = 3600 * kSecond;

enum class CameraClock {
    True,
    Races10xFast,
    LeapsAnHour,
    LeapsBackAnHour,
    StandsStill,
    Crawls40xSlow,
};

// The stamp that `clock` gives a frame stamped `stamp` by a true clock and decoded at `decoded`,
// both from the recording's first frame.
int64_t Stamped(CameraClock clock, int64_t stamp, int64_t decoded)
{
    const int64_t leaps = std::max<int64_t>(0, decoded) / (5 * kSecond);  // every 5 s
    switch (clock) {
        case CameraClock::True:
            break;
        case CameraClock::Races10xFast:
            return stamp * 10;
        case CameraClock::LeapsAnHour:
            return stamp + leaps * kHour;
        case CameraClock::LeapsBackAnHour:
            return stamp - leaps * kHour;
        case CameraClock::StandsStill:
            return 0;
        case CameraClock::Crawls40xSlow:
            return stamp / 40;
    }
    return stamp;
}

// A PES header's 33-bit stamp at `p`, in its 5-byte form.
int64_t ReadStamp(const uint8_t* p)
{
    return (int64_t{p[0] & 0x0E} << 29) | (int64_t{p[1]} << 22) | (int64_t{p[2] >> 1} << 15) |
           (int64_t{p[3]} << 7) | (p[4] >> 1);
}

void WriteStamp(uint8_t* p, int64_t stamp)
{
    stamp &= (int64_t{1} << 33) - 1;
    p[0] = static_cast<uint8_t>((p[0] & 0xF1) | ((stamp >> 29) & 0x0E));
    p[1] = static_cast<uint8_t>(stamp >> 22);
    p[2] = static_cast<uint8_t>((stamp >> 14) | 1);
    p[3] = static_cast<uint8_t>(stamp >> 7);
    p[4] = static_cast<uint8_t>((stamp << 1) | 1);
}

// `ts` with each frame's stamps as `clock` gives them, counted from `origin`, as a camera whose
// clock lies writes them (the clock references, which the source does not read, stay).
std::vector<uint8_t> Restamped(std::vector<uint8_t> ts, CameraClock clock, int64_t origin)
{
    constexpr std::size_t kPacket = 188;
    for (std::size_t at = 0; at + kPacket <= ts.size(); at += kPacket) {
        uint8_t* packet = ts.data() + at;
        if ((packet[1] & 0x40) == 0 || (packet[3] & 0x10) == 0)
            continue;  // no PES begins here
        const std::size_t payload = (packet[3] & 0x20) != 0 ? 5 + packet[4] : 4;
        uint8_t* pes = packet + payload;
        if (payload + 19 > kPacket || pes[0] != 0 || pes[1] != 0 || pes[2] != 1 ||
            (pes[7] & 0x80) == 0)
            continue;
        const bool decodedApart = (pes[7] & 0x40) != 0;
        const int64_t pts = ReadStamp(pes + 9) - origin;
        const int64_t dts = decodedApart ? ReadStamp(pes + 14) - origin : pts;
        WriteStamp(pes + 9, origin + Stamped(clock, pts, dts));
        if (decodedApart)
            WriteStamp(pes + 14, origin + Stamped(clock, dts, dts));
    }
    return ts;
}

class Frames : public morvex::FrameSink {
public:
    void Put(const MediaFrame& frame) override
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        (frame.video ? pictures : sound).push_back(frame);
    }
    std::vector<MediaFrame> pictures;
    std::vector<MediaFrame> sound;

private:
    std::mutex m_mutex;
};

// What the source hands on from `stream` as a recording (its stamps) or as a live camera whose
// frames arrive at `arrivalMs(n)` for the n-th reading of its clock (one a picture, the line's
// own, and one a sound frame before the first).
void Demux(const std::vector<uint8_t>& stream, bool live,
           const std::function<int64_t(int)>& arrivalMs, Frames& out)
{
    const MediaHeader header(MAGIC_MEDIA_HEADER, MEDIA_HEADER_VERSION, 0, SYSTEM_MPEG2_TS,
                             VIDEO_H264, AUDIO_AAC, 1, 16, 48000, 64000);
    int readings = 0;
    morvex::DemuxFrameSource source(header, out, live,
                                    [&] { return arrivalMs(readings++) * 1000; });
    // In pieces, as a camera's bytes come: what is left for the end to hand on stays short.
    constexpr std::size_t kPiece = 64 * 1024;
    for (std::size_t at = 0; at < stream.size(); at += kPiece)
        ASSERT_EQ(MORVEX_OK, source.Push(stream.data() + at, std::min(kPiece, stream.size() - at)));
    source.Finish();
    source.Close();
}

// How far the sound frame of `placed` farthest outside the places of the two pictures shown
// around its time lies from them (0 inside); `stamped` holds the same frames with their stamps.
int64_t FarthestOutsideItsPictures(const Frames& stamped, const Frames& placed)
{
    std::vector<std::size_t> shown(stamped.pictures.size());
    for (std::size_t i = 0; i < shown.size(); ++i)
        shown[i] = i;
    std::sort(shown.begin(), shown.end(), [&](std::size_t a, std::size_t b) {
        return stamped.pictures[a].pts90k < stamped.pictures[b].pts90k;
    });
    int64_t farthest = 0;
    for (std::size_t i = 0; i < stamped.sound.size(); ++i) {
        const int64_t time = stamped.sound[i].pts90k;
        const auto after = std::upper_bound(
            shown.begin(), shown.end(), time,
            [&](int64_t t, std::size_t picture) { return t < stamped.pictures[picture].pts90k; });
        // Sound before the first picture or after the last has none to keep step with.
        if (after == shown.begin() || after == shown.end())
            continue;
        // The places of the pictures around it, in either order: a line that the bound squeezed
        // may have shown them in another.
        const int64_t before = placed.pictures[*std::prev(after)].pts90k;
        const int64_t first = std::min(before, placed.pictures[*after].pts90k);
        const int64_t last = std::max(before, placed.pictures[*after].pts90k);
        const int64_t at = placed.sound[i].pts90k;
        const int64_t outside = at < first ? at - first : std::max<int64_t>(0, at - last);
        if (std::abs(outside) > std::abs(farthest))
            farthest = outside;
    }
    return farthest;
}

// A recording of 10 s with `bPictures` B pictures, its sound stored `apart` from the pictures of
// its time, as a muxer that fills whole packets of it does, or each frame as it is taken, as a
// camera does.
std::vector<uint8_t> Recording(int bPictures, bool apart)
{
    const std::string path = ::testing::TempDir() + "live_sound_b" + std::to_string(bPictures) +
                             (apart ? "_apart" : "") + ".ts";
    morvextest::CommandOutput(
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x240:rate=25:duration=10 "
        "-f lavfi -i sine=sample_rate=48000:duration=10 -c:v libx264 -preset ultrafast "
        "-pix_fmt yuv420p -g 25 -bf " +
        std::to_string(bPictures) + " -c:a aac -ac 1 -b:a 64k " +
        (apart ? "" : "-pes_payload_size 0 ") + "-f mpegts '" + path + "'");
    return morvextest::ReadFile(path);
}

// A camera's clock, the packing of its sound and its B pictures: one row of the table.
struct ClockRow {
    const char* name;
    CameraClock clock;
    int bPictures;
    // Each sound frame in a PES packet of its own as it is taken, as a camera writes it, or
    // whole packets of it stored apart from the pictures of its time, as a muxer does.
    bool cameraPacking;
};

// Runs every row of `clocks` under every arrival pattern: every frame is kept, the pictures'
// decoding never goes back, and every sound frame goes, in its order, between the pictures shown
// around the time it was taken.
void CheckClocks(const std::vector<ClockRow>& clocks)
{
    // Three seconds in, nothing comes for `seconds`; then what was held back comes at once or at
    // `pace` times its own, and the rest as it is sent.
    const auto stall = [](int64_t seconds, int64_t pace) {
        return [=](int n) -> int64_t {
            const int64_t sent = n * 40;
            if (sent < 3000)
                return sent;
            const int64_t resumed = 3000 + seconds * 1000;
            return std::max(sent, pace == 0 ? resumed : resumed + (sent - 3000) / pace);
        };
    };
    const struct {
        const char* name;
        std::function<int64_t(int)> arrivalMs;  // of the n-th reading, about one a picture
        bool keepsStamps;
        // Whether it leaves the bound of a clock that crawls 40 times slow, whose stamps span a
        // quarter second of the recording's 10: a stall as long as the rest excuses it, and an
        // arrival all at once stays within it.
        bool outrunsACrawl;
    } arrivals[] = {
        {"in pace", [](int n) { return n * 40; }, true, true},
        {"a stall of 2 s and a burst", stall(2, 0), true, true},
        {"a stall of 4 s and a burst", stall(4, 0), true, true},
        {"a stall of 10 s and a burst", stall(10, 0), true, false},
        {"a stall of 4 s and twice the pace", stall(4, 2), true, true},
        {"a stall of 10 s and twice the pace", stall(10, 2), true, true},
        {"a delay wandering up to 250 ms",
         [](int n) { return n * 40 + std::lround(125 * (1 + std::sin(n * 40 * 2 * M_PI / 3000))); },
         true, true},
        {"at half its pace", [](int n) { return n * 80; }, false, true},
        {"all at once", [](int) { return 0; }, false, false},
    };
    // The recording of 10 s with `bPictures` B pictures, its sound packed `apart` from the
    // pictures of its time or not (see ClockRow::cameraPacking).
    std::map<std::pair<int, bool>, std::vector<uint8_t>> recordings;
    const auto recording = [&](int bPictures, bool apart) -> const std::vector<uint8_t>& {
        std::vector<uint8_t>& made = recordings[{bPictures, apart}];
        if (made.empty())
            made = Recording(bPictures, apart);
        return made;
    };
    for (const auto& clock : clocks) {
        const int bPictures = clock.bPictures;
        const std::vector<uint8_t>& recorded = recording(bPictures, !clock.cameraPacking);
        ASSERT_FALSE(recorded.empty());
        // The times the frames were taken at.
        Frames taken;
        Demux(
            recorded, false, [](int) { return 0; }, taken);
        ASSERT_GT(taken.pictures.size(), 200U);
        ASSERT_GT(taken.sound.size(), 400U);
        const int64_t origin = taken.pictures.front().dts90k;
        const std::vector<uint8_t> stream = Restamped(recorded, clock.clock, origin);
        // Where the camera's clock stamped a frame taken at `frame`'s time.
        const auto ownStamp = [&](const MediaFrame& frame) {
            return origin + Stamped(clock.clock, frame.pts90k - origin, frame.dts90k - origin);
        };
        for (const auto& arrival : arrivals) {
            SCOPED_TRACE(std::string(clock.name) + ", " + arrival.name + ", B pictures " +
                         std::to_string(bPictures));
            Frames placed;
            Demux(stream, true, arrival.arrivalMs, placed);
            // Every frame kept; the rows after one that lost some still tell theirs.
            EXPECT_EQ(placed.pictures.size(), taken.pictures.size());
            EXPECT_EQ(placed.sound.size(), taken.sound.size());
            if (placed.pictures.size() != taken.pictures.size() ||
                placed.sound.size() != taken.sound.size())
                continue;
            int64_t soundBack = 0;  // the farthest a sound frame went behind the one before
            for (std::size_t i = 1; i < placed.sound.size(); ++i)
                soundBack =
                    std::max(soundBack, placed.sound[i - 1].pts90k - placed.sound[i].pts90k);
            EXPECT_EQ(soundBack, 0) << "sound went back " << soundBack / 90.0 << " ms";
            int64_t moved = 0;  // the farthest a sound frame went from its own stamp
            for (std::size_t i = 0; i < placed.sound.size(); ++i)
                moved = std::max(moved, std::abs(media::ShorterWay(placed.sound[i].pts90k -
                                                                   ownStamp(taken.sound[i]))));
            const int64_t outside = FarthestOutsideItsPictures(taken, placed);
            std::cout << "[ figures  ] " << clock.name << ", " << arrival.name << ", B "
                      << bPictures << ": outside " << outside / 90.0 << " ms, moved "
                      << moved / 90.0 << " ms" << std::endl;
            // A clock that stands still tells nothing of how far the muxer put the sound from
            // its pictures at the start (half a picture here): they begin together, off by that,
            // which a pace the camera cannot keep stretches.
            const int64_t inStep =
                InStep(bPictures) + (clock.clock == CameraClock::StandsStill ? kPicture / 2 : 0);
            EXPECT_LE(std::abs(outside), inStep)
                << "sound placed " << outside / 90.0 << " ms outside the pictures of its time";
            // Pictures decoded in order, each shown within its own delay of its decoding (a
            // picture more), or as the pace the line follows scaled it.
            int64_t back = 0;
            int64_t later = 0;
            for (std::size_t i = 0; i < placed.pictures.size(); ++i) {
                const MediaFrame& picture = placed.pictures[i];
                if (i > 0)
                    back = std::max(back, placed.pictures[i - 1].dts90k - picture.dts90k);
                const MediaFrame& own = taken.pictures[i];
                later =
                    std::max(later, (picture.pts90k - picture.dts90k) - (own.pts90k - own.dts90k));
            }
            EXPECT_EQ(back, 0) << "a picture decoded " << back / 90.0
                               << " ms before the one before";
            // The rows whose pace the camera cannot keep or whose clock lies move the line; the
            // others keep their stamps.
            if (clock.clock == CameraClock::True && arrival.keepsStamps) {
                EXPECT_LE(later, kPicture) << "a picture shown " << later / 90.0 << " ms late";
                EXPECT_EQ(moved, 0);
            } else if (clock.clock != CameraClock::Crawls40xSlow || arrival.outrunsACrawl) {
                EXPECT_GT(moved, kSecond);
            }
        }
    }
}

TEST(LiveSoundPlace, SoundStaysWithThePicturesOfItsTimeWhereverTheBoundMovesThem)
{
    // A clock that races stamps the muxer's distance between the sound and its pictures ten
    // times over: those rows' cameras write each frame as they take it.
    CheckClocks({
        {"true clock", CameraClock::True, 0, false},
        {"true clock", CameraClock::True, 2, false},
        {"clock 10x fast", CameraClock::Races10xFast, 0, true},
        {"clock leaps +1 h every 5 s", CameraClock::LeapsAnHour, 0, false},
        {"clock leaps +1 h every 5 s", CameraClock::LeapsAnHour, 2, false},
        {"clock leaps -1 h every 5 s", CameraClock::LeapsBackAnHour, 0, false},
        {"clock leaps -1 h every 5 s", CameraClock::LeapsBackAnHour, 2, false},
    });
}

// A clock that stands still (every PES packet the same stamp) or crawls 40 times slow (sound
// frames stamped 48 ticks apart though each lasts 1920): the arrival places the frames, and not
// one is lost.
TEST(LiveSoundPlace, EveryFrameOfAClockThatStandsStillOrCrawlsIsPlacedByItsArrival)
{
    CheckClocks({
        {"clock stands still", CameraClock::StandsStill, 0, false},
        {"clock stands still", CameraClock::StandsStill, 2, false},
        {"clock stands still, each sound frame its own packet", CameraClock::StandsStill, 0, true},
        {"clock 40x slow", CameraClock::Crawls40xSlow, 0, true},
    });
}

// A clock racing ten times fast stamps the distance at which a muxer stores whole packets of
// sound behind the pictures of their time (up to most of a second) as seconds: none of it is
// taken for sound that resumed after a silence, and it goes on in its order.
TEST(LiveSoundPlace, SoundInWholePacketsOfAClockRacingTenTimesFastIsKeptInOrder)
{
    const std::vector<uint8_t> recorded = Recording(0, true);
    ASSERT_FALSE(recorded.empty());
    Frames taken;
    Demux(
        recorded, false, [](int) { return 0; }, taken);
    ASSERT_GT(taken.sound.size(), 400U);
    const std::vector<uint8_t> stream =
        Restamped(recorded, CameraClock::Races10xFast, taken.pictures.front().dts90k);
    for (const int64_t stallSeconds : {0, 2, 10}) {
        SCOPED_TRACE("a stall of " + std::to_string(stallSeconds) + " s");
        Frames placed;
        Demux(
            stream, true,
            [&](int n) -> int64_t {
                const int64_t sent = n * 40;
                return sent < 3000 ? sent : sent + stallSeconds * 1000;
            },
            placed);
        EXPECT_EQ(placed.pictures.size(), taken.pictures.size());
        ASSERT_EQ(placed.sound.size(), taken.sound.size());
        for (std::size_t i = 1; i < placed.sound.size(); ++i)
            ASSERT_LE(placed.sound[i - 1].pts90k, placed.sound[i].pts90k) << "sound frame " << i;
    }
}

}  // namespace

// A lying camera may stamp its pictures to be shown long before they are decoded: the line keeps
// the newest of them and places the sound of their time beside them.
TEST(LiveSoundPlace, PicturesShownLongBeforeTheirDecodingStayOnTheLine)
{
    constexpr int64_t kDecoded = int64_t{1000} * 90000;
    constexpr int64_t kShown = kDecoded - int64_t{100} * 90000;
    morvex::PictureLine line;
    line.Note(kDecoded, kShown, kDecoded, kDecoded);
    line.Note(kDecoded + kPicture, kShown + kPicture, kDecoded + kPicture, kDecoded + kPicture);
    ASSERT_FALSE(line.Empty());
    EXPECT_EQ(line.Place(kShown + kPicture + kPicture / 2), kDecoded + kPicture + kPicture / 2);
}
