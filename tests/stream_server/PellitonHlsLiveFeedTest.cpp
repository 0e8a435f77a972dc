// A device's stream pushed into the HLS host as it is made, whose sound stops for good: the live
// playlist goes on getting segments a moment behind the pictures pushed, rather than stalling
// while the pictures wait for sound that no longer comes.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "PellitonHostKit.h"
#include "WaitUntil.h"

using namespace pellitonhost;

namespace {

constexpr int kPictureSeconds = 12;
constexpr int kSoundSeconds = 2;
// How far behind the pushed pictures the playlist may end: the second a picture waits for sound
// of a source at its pace, and the segment the next key picture closes.
constexpr double kMostBehindSeconds = 3.5;

// The seconds of media the live playlist has listed so far: the segments it dropped (each of a
// second, one key picture a second) and those it lists.
double ListedSeconds(const std::string& playlist)
{
    std::smatch sequence;
    if (!std::regex_search(playlist, sequence, std::regex("#EXT-X-MEDIA-SEQUENCE:([0-9]+)")))
        return 0;
    double seconds = std::stod(sequence[1]);
    const std::regex extinf("#EXTINF:([0-9.]+),");
    for (std::sregex_iterator it(playlist.begin(), playlist.end(), extinf), end; it != end; ++it)
        seconds += std::stod((*it)[1]);
    return seconds;
}

TEST(PellitonHlsLiveFeed, PlaylistFollowsAStreamPushedAtItsPaceWhoseSoundStops)
{
    const int port = FreeTcpPort();
    ASSERT_EQ(PEL_OK, HLS_RVH_Create(PEL_SERVER_HLS, port));
    ASSERT_EQ(PEL_OK, HLS_RVH_Start(2));
    const MediaHeader header(MAGIC_MEDIA_HEADER, MEDIA_HEADER_VERSION, 0, SYSTEM_MPEG2_TS,
                             VIDEO_H264, AUDIO_AAC, 1, 0, 48000, 0);
    const std::string name = "door.m3u8";
    const int32_t slot = StartedHlsPublish(name, 1, header);
    ASSERT_GE(slot, 0);

    // The device: ffmpeg writing a transport stream as it makes it, each packet as it is muxed.
    const std::string device =
        "ffmpeg -nostdin -v error -re -f lavfi -i testsrc2=size=320x240:rate=25:duration=" +
        std::to_string(kPictureSeconds) +
        " -re -f lavfi -i sine=frequency=1000:sample_rate=48000:duration=" +
        std::to_string(kSoundSeconds) +
        " -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 25 -bf 0 -c:a aac -ac 1 -b:a 64k "
        "-flush_packets 1 -f mpegts -";
    FILE* pipe = popen(device.c_str(), "r");
    ASSERT_NE(nullptr, pipe);
    uint8_t chunk[188 * 7];
    std::size_t pushed = 0;
    for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0; pushed += n)
        ASSERT_EQ(PEL_OK, HLS_RVH_InputData(slot, 0, chunk, static_cast<int32_t>(n)));
    EXPECT_EQ(0, pclose(pipe));
    ASSERT_GT(pushed, 0u);

    // The pushing has ended, and nothing more comes: what the playlist lists by now came within
    // the bound of the pictures pushed.
    double listed = 0;
    EXPECT_TRUE(testnet::WaitUntil(
        [&] {
            listed = ListedSeconds(HttpGet(port, "/" + name).body);
            return listed >= kPictureSeconds - kMostBehindSeconds;
        },
        std::chrono::seconds(30)))
        << listed << " s of " << kPictureSeconds << " s listed";
    EXPECT_EQ(PEL_OK, HLS_RVH_StopPublish(slot));
    EXPECT_EQ(PEL_OK, HLS_RVH_Stop());
    EXPECT_EQ(PEL_OK, HLS_RVH_Destory());
}

}  // namespace
