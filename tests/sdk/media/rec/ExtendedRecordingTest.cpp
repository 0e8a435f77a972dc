// The recordings the fixture helper writes with our extensions read back as written: FFmpeg
// still reads every frame, our reader finds the records, and only the right key decrypts.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "media/MediaHeaderReader.h"
#include "media/nal/NalSyntax.h"
#include "media/ps/ProgramStreamMap.h"
#include "media/rec/SeiMetadata.h"
#include "media/rec/SliceDecryptor.h"
#include "testkit/ExtensionFixtures.h"
#include "testkit/FfmpegMedia.h"

namespace {

using extfixtures::ExtendedRecording;

// Reads a fixture file from disk and takes it apart in the layers it was written in: media header,
// program stream, video payload, NAL units. The test holds the result against the plain source
// recording for frame counts, and against the fixture helper's own values for the metadata.
// Whether a recording is encrypted decides which records must be present, whether decoding is
// checked, and whether the decryptor runs at the end.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class ExtendedRecordings : public ::testing::TestWithParam<ExtendedRecording> {};

TEST_P(ExtendedRecordings, ReadBackAsWritten)
{
    const ExtendedRecording& r = GetParam();
    const media::NalCodec codec = r.h265 ? media::NalCodec::H265 : media::NalCodec::H264;
    const auto bytes = ReadFile(testenv::Fixture(r.name));
    MediaHeader header;
    ASSERT_TRUE(media::ReadMediaHeader(bytes.data(), bytes.size(), header)) << r.name;
    EXPECT_EQ(header.videoCodec, r.h265 ? VIDEO_H265 : VIDEO_H264);
    // What follows the fixed-size media header is the bare program stream; the map search, FFmpeg
    // and the payload extraction below work on it without the header.
    const std::vector<uint8_t> ps(bytes.begin() + MEDIA_HEADER_SIZE, bytes.end());
    media::ProgramStreamMap map;
    ASSERT_TRUE(media::FindProgramStreamMap(ps.data(), ps.size(), map));

    // Without the key: every frame is still there, and so are its key frames.
    const auto source = pstest::DemuxFirst(testenv::Fixture(r.source), true);
    int keyFrames = 0;
    for (const auto& packet : source.packets)
        keyFrames += packet.keyFrame;
    const auto back = pstest::ReadWithFfmpeg(ps);
    // Packets are counted for encrypted recordings too, since the container stays readable without
    // the key. Decoded frames are compared just for clear ones, because encrypted slices give a
    // decoder no usable picture.
    EXPECT_EQ(back.packetsByCodec.at(r.h265 ? "hevc" : "h264"),
              static_cast<int>(source.packets.size()));
    if (!r.encrypted) {
        EXPECT_EQ(back.decodedVideoFrames, static_cast<int>(source.packets.size()));
    }

    // Our records: the recorder time at every key frame, then watermark and fisheye or the
    // encryption descriptor.
    const auto video = pstest::PesPayloads(ps, 0xE0);
    int times = 0;
    media::RecordingMetadata all;
    for (const media::NalSpan& nal : media::SplitAnnexB(video.data(), video.size())) {
        // A fresh object for each NAL, so that a time seen in it was read from this very unit.
        // With `all`, which gathers records over the whole stream, the first time would make each
        // later unit count.
        media::RecordingMetadata one;
        if (media::ReadMetadataSei(codec, nal.data, nal.size, one) && one.recorderTime) {
            ++times;
            all.recorderTime = one.recorderTime;
        }
        media::ReadMetadataSei(codec, nal.data, nal.size, all);
    }
    EXPECT_EQ(times, keyFrames);
    EXPECT_EQ(all.recorderTime->year, 2024);
    EXPECT_EQ(all.watermark.has_value(), !r.encrypted);
    EXPECT_EQ(all.fisheye, !r.encrypted);
    EXPECT_EQ(all.encryption.has_value(), r.encrypted);
    if (!r.encrypted) {
        EXPECT_EQ(all.watermark->serialNumber, extfixtures::Watermark().serialNumber);
        return;
    }
    std::vector<uint8_t> out;
    media::SliceDecryptor right(codec, extfixtures::Key());
    EXPECT_EQ(right.DecryptAccessUnit(video.data(), video.size(), out),
              media::DecryptResult::Decrypted);
    // The same video under another key must be told apart by the result code, not by garbage in
    // the output.
    media::SliceDecryptor wrong(codec, {'n', 'o'});
    EXPECT_EQ(wrong.DecryptAccessUnit(video.data(), video.size(), out),
              media::DecryptResult::WrongKey);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ExtendedRecordings,
                         ::testing::ValuesIn(extfixtures::kRecordings), [](const auto& info) {
                             std::string name = info.param.name;
                             // Cuts ten characters in front and four behind: a 22-character name
                             // leaves the eight of "h264_ext". The cut matters because GoogleTest
                             // accepts just letters, digits and underscores here, so a file
                             // extension's dot would not do.
                             return name.substr(10, name.size() - 14);  // "h264_ext"
                         });

}  // namespace
