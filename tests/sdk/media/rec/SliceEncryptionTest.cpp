// Encrypted recordings: the slices come back exactly with the right key, a wrong key is told
// before anything is shown, and what must work without the key still does.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "media/nal/NalSyntax.h"
#include "media/rec/RecordingKey.h"
#include "media/rec/SeiMetadata.h"
#include "media/rec/SliceDecryptor.h"
#include "media/rec/SliceEncryptor.h"
#include "testkit/FfmpegMedia.h"

namespace {

using media::DecryptResult;
using media::NalCodec;

// Encrypts the access units of real H.264 and H.265 fixtures and runs them through the decryptor
// with the right key, a wrong key, and after a seek. A descriptor SEI in front of each key frame
// carries what a reader needs to derive and check the key, so decryption has to begin at a key
// frame and goes on from there in stream order. The later tests cover the counter and random
// values between descriptors, recordings that were never encrypted, and the limits on key length
// and derivation work.
std::vector<uint8_t> KeyOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

// A deterministic random source, so runs are repeatable.
bool CountingRandom(uint8_t* out, std::size_t size)
{
    // The counter outlives the call: each draw goes on where the last one stopped and wraps from
    // 255 to 0. The bytes a test gets therefore depend on the draws made before it in the same
    // process.
    static uint8_t next = 0;
    for (std::size_t i = 0; i < size; ++i)
        out[i] = next++;
    return true;
}

// `encrypted[i]` is made from `source.packets[i]`; the tests rely on the two lists running in
// step.
struct Stream {
    NalCodec codec;
    pstest::Demuxed source;
    std::vector<std::vector<uint8_t>> encrypted;
};

// Runs the whole fixture through one encryptor in stream order, as its state carries over from
// unit to unit. Failures are reported with EXPECT, because GoogleTest's ASSERT macros can't be
// used in a function that returns a value.
Stream Encrypt(const char* fixture, NalCodec codec, const std::string& key)
{
    Stream stream{codec, pstest::DemuxFirst(testenv::Fixture(fixture), true), {}};
    media::SliceEncryptor encryptor;
    EXPECT_TRUE(encryptor.Init(codec, KeyOf(key), CountingRandom));
    for (const auto& packet : stream.source.packets) {
        std::vector<uint8_t> out;
        // The key frame flag decides where a descriptor is written: the tests below expect one in
        // the units flagged here and none in the others.
        EXPECT_TRUE(encryptor.EncryptAccessUnit(packet.data.data(), packet.data.size(),
                                                packet.keyFrame, out));
        stream.encrypted.push_back(out);
    }
    return stream;
}

struct CodecCase {
    const char* name;
    const char* fixture;
    NalCodec codec;
};

class SliceEncryption : public ::testing::TestWithParam<CodecCase> {};

TEST_P(SliceEncryption, RightKeyGivesBackEveryUnit)
{
    const Stream stream = Encrypt(GetParam().fixture, GetParam().codec, "right key");
    ASSERT_FALSE(stream.source.packets.empty());
    // A decryptor can begin just where a descriptor is, so the loop below needs the stream to open
    // with a key frame.
    ASSERT_TRUE(stream.source.packets[0].keyFrame);
    media::SliceDecryptor decryptor(GetParam().codec, KeyOf("right key"));
    for (std::size_t i = 0; i < stream.encrypted.size(); ++i) {
        const auto& original = stream.source.packets[i].data;
        const auto& encrypted = stream.encrypted[i];
        // At a key frame the added SEI alone makes the bytes differ; at the other units the
        // difference has to come from the slices.
        EXPECT_NE(encrypted, original) << "unit " << i;
        std::vector<uint8_t> out;
        ASSERT_EQ(decryptor.DecryptAccessUnit(encrypted.data(), encrypted.size(), out),
                  DecryptResult::Decrypted)
            << "unit " << i;
        // The descriptor SEI stays in front of the key frames; everything else is the original.
        const auto nalsOut = media::SplitAnnexB(out.data(), out.size());
        const auto nalsIn = media::SplitAnnexB(original.data(), original.size());
        const std::size_t extra = stream.source.packets[i].keyFrame ? 1 : 0;
        ASSERT_EQ(nalsOut.size(), nalsIn.size() + extra) << "unit " << i;
        // `k` walks the original units while `j` walks the decrypted ones. It stands still when
        // the descriptor is skipped, so the units behind it are compared one place apart.
        std::size_t k = 0;
        for (std::size_t j = 0; j < nalsOut.size(); ++j) {
            media::RecordingMetadata metadata;
            // `extra` is tested first, so a descriptor in a unit that is no key frame would not be
            // skipped but compared, and would fail.
            if (extra &&
                media::ReadMetadataSei(GetParam().codec, nalsOut[j].data, nalsOut[j].size,
                                       metadata) &&
                metadata.encryption)
                continue;
            // Compares the units without their start codes, so a 3-byte code in one stream and a
            // 4-byte code in the other would not count as a difference.
            ASSERT_EQ(std::vector<uint8_t>(nalsOut[j].data, nalsOut[j].data + nalsOut[j].size),
                      std::vector<uint8_t>(nalsIn[k].data, nalsIn[k].data + nalsIn[k].size))
                << "unit " << i << " NAL " << j;
            ++k;
        }
    }
}

TEST_P(SliceEncryption, WrongKeyIsToldBeforeAnythingIsShown)
{
    const Stream stream = Encrypt(GetParam().fixture, GetParam().codec, "right key");
    media::SliceDecryptor decryptor(GetParam().codec, KeyOf("wrong key"));
    // Starts non-empty, so that finding it empty afterwards proves the decryptor cleared it.
    std::vector<uint8_t> out = {1};
    EXPECT_EQ(
        decryptor.DecryptAccessUnit(stream.encrypted[0].data(), stream.encrypted[0].size(), out),
        DecryptResult::WrongKey);
    EXPECT_TRUE(out.empty());
    // The verdict has to last: the next unit is refused with the same answer and gives no output
    // either.
    EXPECT_EQ(
        decryptor.DecryptAccessUnit(stream.encrypted[1].data(), stream.encrypted[1].size(), out),
        DecryptResult::WrongKey);
    EXPECT_TRUE(out.empty());
}

TEST_P(SliceEncryption, KnownWithoutTheKeyAndNoStartCodeAppears)
{
    const Stream stream = Encrypt(GetParam().fixture, GetParam().codec, "right key");
    for (std::size_t i = 0; i < stream.encrypted.size(); ++i) {
        const auto& encrypted = stream.encrypted[i];
        const auto& original = stream.source.packets[i].data;
        const std::size_t extra = stream.source.packets[i].keyFrame ? 1 : 0;
        // Same units, so nothing inside a slice reads as a start code.
        ASSERT_EQ(media::SplitAnnexB(encrypted.data(), encrypted.size()).size(),
                  media::SplitAnnexB(original.data(), original.size()).size() + extra);
        // Fresh for each unit; a descriptor kept from an earlier key frame would make the check
        // below fail for the units after it.
        media::RecordingMetadata metadata;
        ASSERT_TRUE(media::ReadAccessUnitMetadata(GetParam().codec, encrypted.data(),
                                                  encrypted.size(), metadata));
        EXPECT_EQ(metadata.encryption.has_value(), extra == 1) << "unit " << i;
    }
}

TEST_P(SliceEncryption, ResumesAtAKeyFrameAfterASeek)
{
    const Stream stream = Encrypt(GetParam().fixture, GetParam().codec, "right key");
    // The search starts behind packet 0, itself a key frame. It relies on the fixture having a
    // second key frame that isn't packet 1, with at least two packets after it.
    std::size_t secondKey = 1;
    while (!stream.source.packets[secondKey].keyFrame)
        ++secondKey;
    media::SliceDecryptor decryptor(GetParam().codec, KeyOf("right key"));
    std::vector<uint8_t> out;
    const auto& first = stream.encrypted[0];
    ASSERT_EQ(decryptor.DecryptAccessUnit(first.data(), first.size(), out),
              DecryptResult::Decrypted);
    // Resetting drops the key state gained from the first unit. If the second key frame is packet
    // 25, unit 24 is refused for lack of a descriptor, and units 25 to 27 decrypt again.
    decryptor.Reset();
    const auto& middle = stream.encrypted[secondKey - 1];
    EXPECT_EQ(decryptor.DecryptAccessUnit(middle.data(), middle.size(), out),
              DecryptResult::NeedKeyFrame);
    for (std::size_t i = secondKey; i < secondKey + 3; ++i) {
        const auto& unit = stream.encrypted[i];
        ASSERT_EQ(decryptor.DecryptAccessUnit(unit.data(), unit.size(), out),
                  DecryptResult::Decrypted);
        const auto slices = media::SplitAnnexB(out.data(), out.size());
        const auto& original = stream.source.packets[i].data;
        // The last NAL is compared because the descriptor sits in front of the slices: it shifts
        // the positions counted from the start but not those counted from the end. The span points
        // into `original`, which lives in `stream`, so it stays valid after the temporary list is
        // gone.
        const auto last = media::SplitAnnexB(original.data(), original.size()).back();
        EXPECT_EQ(0, std::memcmp(slices.back().data, last.data, last.size)) << "unit " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, SliceEncryption,
                         ::testing::Values(CodecCase{"H264", "h264.ts", NalCodec::H264},
                                           CodecCase{"H265", "h265.ps", NalCodec::H265}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SliceEncryption, CountersAreNeverReused)
{
    const Stream stream = Encrypt("h264.ts", NalCodec::H264, "right key");
    uint64_t last = 0;
    bool first = true;
    for (const auto& unit : stream.encrypted) {
        media::RecordingMetadata metadata;
        media::ReadAccessUnitMetadata(NalCodec::H264, unit.data(), unit.size(), metadata);
        // Units between key frames carry no descriptor and have no counter to compare.
        if (!metadata.encryption)
            continue;
        // Each descriptor's counter must be strictly greater than the one before, since equal
        // counters under one key and nonce would repeat the keystream. `first` lets the stream
        // begin at whatever value it likes, 0 included.
        EXPECT_TRUE(first || metadata.encryption->counter > last);
        last = metadata.encryption->counter;
        first = false;
    }
    // Without at least one descriptor the loop would have passed without comparing anything.
    EXPECT_FALSE(first);
    // A second recording with the same key draws another salt and nonce.
    media::SliceEncryptor a, b;
    // No random source is passed here, so the default one is used; the counting source would say
    // nothing about real recordings.
    ASSERT_TRUE(a.Init(NalCodec::H264, KeyOf("k")));
    ASSERT_TRUE(b.Init(NalCodec::H264, KeyOf("k")));
    EXPECT_NE(0, std::memcmp(a.Descriptor().nonce, b.Descriptor().nonce, 8));
    EXPECT_NE(0, std::memcmp(a.Descriptor().salt, b.Descriptor().salt, 16));
}

TEST(SliceEncryption, ClearRecordingsPassThrough)
{
    const auto source = pstest::DemuxFirst(testenv::Fixture("h264.ts"), true);
    media::SliceDecryptor decryptor(NalCodec::H264, KeyOf("any"));
    std::vector<uint8_t> out;
    const auto& unit = source.packets.at(0).data;
    // Filled beforehand, so that the empty result below shows the buffer was cleared and not
    // merely left alone.
    out.assign(3, 0xFF);
    EXPECT_EQ(decryptor.DecryptAccessUnit(unit.data(), unit.size(), out), DecryptResult::Clear);
    // The caller keeps the unit as it stands; nothing is copied on the playback path.
    EXPECT_TRUE(out.empty());
}

TEST(RecordingKey, TakesTheUserKeysBytesUpToThirtyOne)
{
    const uint8_t playerBuffer[16] = {'a', 'b', 'c', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The zeros that pad the fixed 16-byte buffer are not part of the key: three bytes remain. A
    // buffer filled to its end has no terminator and counts in full, as the next case shows.
    EXPECT_EQ(media::RecordingKey::UserKeyBytes(playerBuffer, sizeof playerBuffer), KeyOf("abc"));
    const uint8_t full[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                              '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    EXPECT_EQ(media::RecordingKey::UserKeyBytes(full, sizeof full).size(), 16u);

    media::SliceEncryptor encryptor;
    // The accepted lengths are 1 to 31 bytes: empty and 32 are refused, 31 passes. The successful
    // call comes last, as the descriptor used below is the one it produced.
    EXPECT_FALSE(encryptor.Init(NalCodec::H264, {}));
    EXPECT_FALSE(encryptor.Init(NalCodec::H264, KeyOf(std::string(32, 'k'))));
    EXPECT_TRUE(encryptor.Init(NalCodec::H264, KeyOf(std::string(31, 'k'))));

    // A crafted descriptor cannot make the reader spend unbounded work.
    media::EncryptionDescriptor costly = encryptor.Descriptor();
    // The iteration count is the one field changed, set to one above the limit; the unchanged
    // descriptor is accepted by the same key object just after.
    costly.iterations = media::MAX_KEY_DERIVATION_ITERATIONS + 1;
    media::RecordingKey key;
    EXPECT_FALSE(key.Derive(KeyOf("k"), costly));
    EXPECT_TRUE(key.Derive(KeyOf(std::string(31, 'k')), encryptor.Descriptor()));
    // Derived from the same 31 bytes the encryptor was given, so the key check in its descriptor
    // has to agree.
    EXPECT_TRUE(key.Matches(encryptor.Descriptor()));
}

}  // namespace
