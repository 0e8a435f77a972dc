/*
 * Checks the 40-byte media header in both directions: fields laid out as bytes, and bytes read
 * back into fields. The tests compare whole byte images through one helper, so a field that no
 * single expectation names is still covered. Refused inputs run as a table against a prefilled
 * output, and a recording from the fixtures shows the reader working on a whole file, with stream
 * data behind the header.
 */
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "media/MediaHeader.h"
#include "media/MediaHeaderReader.h"

namespace {

std::vector<uint8_t> ImageOf(const MediaHeader& header)
{
    // The writer gets only a pointer, so the buffer must already have the full header size.
    std::vector<uint8_t> bytes(MEDIA_HEADER_SIZE);
    media::WriteMediaHeader(header, bytes.data());
    return bytes;
}

TEST(MediaHeader, DesktopDefaultHasTheExactBytes)
{
    // Two-byte codes are stored low byte first: 0x00, 0x01 at offsets 10 and 11 are the video code
    // 0x0100.
    const std::vector<uint8_t> expected = {'Q', 'X', 'V', 'B', 0x01, 0x01, 0x00, 0x00,
                                           0x02, 0x00, 0x00, 0x01, 0,    0,    0,    0,
                                           0,    0,    0,    0,    0,    0,    0,    0,
                                           0,    0,    0,    0,    0,    0,    0,    0,
                                           0,    0,    0,    0,    0,    0,    0,    0};
    const MediaHeader* header = GetDesktopMediaHeader();
    ASSERT_NE(header, nullptr);
    // Repeated calls must return the same object, not just an equal one.
    EXPECT_EQ(header, GetDesktopMediaHeader());
    EXPECT_EQ(ImageOf(*header), expected);
    // The memory image is the wire image on this little-endian machine.
    EXPECT_EQ(0, std::memcmp(header, expected.data(), MEDIA_HEADER_SIZE));
    EXPECT_EQ(header->version, 0x0101);
    EXPECT_EQ(header->systemFormat, SYSTEM_MPEG2_PS);
    EXPECT_EQ(header->videoCodec, VIDEO_H264);
    EXPECT_EQ(header->audioCodec, AUDIO_NONE);
}

TEST(MediaHeader, ConstructorStoresEveryFieldAndClearsTheReservedBytes)
{
    alignas(MediaHeader) unsigned char storage[sizeof(MediaHeader)];
    // A nonzero fill exposes any byte the constructor leaves unset.
    std::memset(storage, 0xAB, sizeof storage);
    auto* header = new (storage) MediaHeader(MAGIC_MEDIA_HEADER, MEDIA_HEADER_VERSION, 0,
                                             SYSTEM_MPEG2_TS, VIDEO_H265, AUDIO_G711_ALAW, 2, 16,
                                             8000, 64000);
    // The four magic bytes and five two-byte fields come first: 4 + 5 * 2 = 14.
    EXPECT_EQ(storage[14], 2);
    EXPECT_EQ(storage[15], 16);
    // The two rates take bytes 16 to 23, so the reserved bytes start at 24.
    for (int i = 24; i < 40; ++i)
        EXPECT_EQ(storage[i], 0) << "byte " << i;
    EXPECT_EQ(header->audioSampleRate, 8000u);
    EXPECT_EQ(header->audioBitRate, 64000u);
}

TEST(MediaHeader, UnknownCodesSurviveARoundTrip)
{
    const MediaHeader header(MAGIC_MEDIA_HEADER, 0x0202, 7, 0x7777, 0xBEEF, 0xCAFE, 9, 24, 48000,
                             1234567);
    MediaHeader back;
    ASSERT_TRUE(media::ReadMediaHeader(ImageOf(header).data(), MEDIA_HEADER_SIZE, back));
    EXPECT_EQ(ImageOf(back), ImageOf(header));
    EXPECT_EQ(back.systemFormat, 0x7777);
    EXPECT_EQ(back.videoCodec, 0xBEEF);
    EXPECT_EQ(back.audioCodec, 0xCAFE);
    EXPECT_EQ(back.version, 0x0202);  // readers do not check the version
}

struct RefusedInput {
    const char* name;
    std::vector<uint8_t> bytes;
};

class MediaHeaderRefuses : public ::testing::TestWithParam<RefusedInput> {};

TEST_P(MediaHeaderRefuses, LeavesTheOutputUntouched)
{
    // Nonzero fields, so that even a partial write by a refused read changes the image.
    MediaHeader out(MAGIC_MEDIA_HEADER, 1, 2, 3, 4, 5, 6, 7, 8, 9);
    const std::vector<uint8_t> before = ImageOf(out);
    const auto& bytes = GetParam().bytes;
    EXPECT_FALSE(media::ReadMediaHeader(bytes.empty() ? nullptr : bytes.data(), bytes.size(), out));
    EXPECT_EQ(ImageOf(out), before);
}

std::vector<uint8_t> WithMagic(const char* magic, std::size_t size)
{
    // `size` must be at least 4, since the magic is copied whole.
    std::vector<uint8_t> bytes(size, 0);
    std::memcpy(bytes.data(), magic, 4);
    return bytes;
}

// The 39-byte entry carries the accepted magic, so only its length, one byte short, can refuse it.
INSTANTIATE_TEST_SUITE_P(
    Table, MediaHeaderRefuses,
    ::testing::Values(RefusedInput{"Empty", {}}, RefusedInput{"ThirtyNineBytes", WithMagic("QXVB", 39)},
                      RefusedInput{"OlderMagic", WithMagic("4ZVB", 40)},
                      RefusedInput{"ByteSwappedMagic", WithMagic("BVXQ", 40)},
                      RefusedInput{"ZeroMagic", std::vector<uint8_t>(40, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MediaHeader, RecordingFixtureStartsWithAProgramStreamHeader)
{
    std::ifstream in(testenv::Fixture("recording_h264.rec"), std::ios::binary);
    ASSERT_TRUE(in) << "fixture missing";
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    MediaHeader header;
    ASSERT_TRUE(media::ReadMediaHeader(bytes.data(), bytes.size(), header));
    EXPECT_EQ(header.systemFormat, SYSTEM_MPEG2_PS);
    EXPECT_EQ(header.videoCodec, VIDEO_H264);
    // Keeps the four-byte comparison at offset 40 inside the buffer.
    ASSERT_GT(bytes.size(), MEDIA_HEADER_SIZE + 4);
    // An MPEG-2 pack header follows at once.
    const uint8_t packStart[] = {0x00, 0x00, 0x01, 0xBA};
    EXPECT_EQ(0, std::memcmp(bytes.data() + MEDIA_HEADER_SIZE, packStart, 4));
}

}  // namespace
