// MPEG-2 transport and program streams, with and without the recorders' descriptors, and RTP.
#include <gtest/gtest.h>

#include "ProbeTestKit.h"
#include "media/MediaHeader.h"
#include "media/ps/ProgramStreamWriter.h"
#include "probe/Detectors.h"
#include "probe/MediaProbe.h"

namespace {

using namespace mediaprobe;
using namespace probetest;

// A transport stream and the answers it must give. nativeFlag is 0 for a plain map, 1 once the
// recorders' signature was seen and 3 for the map PIDs 0xFF and 0x62. The name becomes the
// googletest parameter name, so it must be unique and hold only letters, digits and underscores.
struct TsCase {
    const char* name;
    Bytes data;
    uint16_t video;
    uint16_t videoExtra;
    uint16_t audio;
    uint32_t nativeFlag;
    uint32_t width;
    uint32_t frameRate;
};

class TransportStreams : public testing::TestWithParam<TsCase> {};

TEST_P(TransportStreams, NameTheirStreamsFromTheProgramMap)
{
    const TsCase& c = GetParam();
    ProbeResult result{};
    MediaDetail detail{};
    // DetectMpeg2Buffer also takes program streams, so the system format checks that it chose the
    // right kind.
    ASSERT_EQ(DetectMpeg2Buffer(c.data.data(), c.data.size(), &result, &detail), PROBE_OK);
    EXPECT_EQ(result.systemFormat, SYSTEM_MPEG2_TS);
    EXPECT_EQ(result.videoCodec, c.video);
    EXPECT_EQ(result.videoExtra, c.videoExtra);
    EXPECT_EQ(result.audioCodec, c.audio);
    EXPECT_EQ(detail.systemFormat, SYSTEM_MPEG2_TS);
    EXPECT_EQ(detail.nativeFlag, c.nativeFlag);
    EXPECT_EQ(detail.video[0].width, c.width);
    EXPECT_EQ(detail.video[0].frameRate, c.frameRate);
}

// The signature of the descriptors' second version.
Bytes SignatureV2()
{
    return SignatureDescriptor(2);
}

// The last argument of VideoDescriptor is a frame's length in 90 kHz ticks: 3600 gives 25 frames a
// second, 3000 gives 30, and 7200 gives 12.5, cut to 12. A length of 0, or no descriptor that
// counts, gives 25. In the stream lists, each pair is a stream type and that entry's own
// descriptors. When two entries name the same kind of stream the later one stands: 0x10 is
// replaced by 0xB1, which is Motion JPEG.
INSTANTIATE_TEST_SUITE_P(
    Maps, TransportStreams,
    testing::Values(
        // Without the recorders' H.264 flag the H.264 variant is reported beside H.264.
        TsCase{"PlainH264Alaw", TransportStream(0x100, {}, {{0x1B, {}}, {0x90, {}}}), VIDEO_H264,
               VIDEO_CODE_110, AUDIO_G711_ALAW, 0, 0, 25},
        TsCase{"RecorderH264",
               TransportStream(0x100, Join({SignatureV2(), VideoDescriptor(704, 576, true, 3600)}),
                               {{0x1B, {}}, {0x91, {}}}),
               VIDEO_H264, 0, AUDIO_G711_ULAW, 1, 704, 25},
        TsCase{"RecorderFlagClear",
               TransportStream(0x100, Join({SignatureV2(), VideoDescriptor(704, 576, false, 7200)}),
                               {{0x1B, {}}}),
               VIDEO_H264, VIDEO_CODE_110, 0, 1, 704, 12},
        // Descriptors before version 2 always mean H.264.
        TsCase{"RecorderVersion1",
               TransportStream(0x100,
                               Join({SignatureDescriptor(1), VideoDescriptor(352, 288, false, 0)}),
                               {{0x1B, {}}}),
               VIDEO_H264, 0, 0, 1, 352, 25},
        // The video descriptor may sit on the stream's own entry, once the signature was seen.
        TsCase{
            "DescriptorOnTheStream",
            TransportStream(0x100, SignatureV2(), {{0x24, VideoDescriptor(1280, 720, true, 3000)}}),
            VIDEO_H265, 0, 0, 1, 1280, 30},
        // Without the signature the video descriptor counts for nothing.
        TsCase{"NoSignature",
               TransportStream(0x100, VideoDescriptor(704, 576, true, 3600), {{0x1B, {}}}),
               VIDEO_H264, VIDEO_CODE_110, 0, 0, 0, 25},
        TsCase{"G726", TransportStream(0x100, {}, {{0x02, {}}, {0x98, {}}}), VIDEO_MPEG2, 0,
               AUDIO_G726_16, 0, 0, 25},
        TsCase{"LaterEntryWins", TransportStream(0x100, {}, {{0x10, {}}, {0xB1, {}}, {0x0F, {}}}),
               VIDEO_MJPEG, 0, AUDIO_AAC, 0, 0, 25},
        TsCase{"MapPidFF", TransportStream(0xFF, {}, {{0x1B, {}}}), VIDEO_H264, VIDEO_CODE_110, 0,
               3, 0, 25},
        TsCase{"MapPid62", TransportStream(0x62, {}, {{0x80, {}}}), VIDEO_STREAM_TYPE_80, 0, 0, 3,
               0, 25},
        // Bytes before the first packet are passed over.
        TsCase{"LeadingJunk", Join({Bytes(61, 0x00), TransportStream(0x100, {}, {{0xB2, {}}})}),
               VIDEO_H265, 0, 0, 0, 0, 25}),
    [](const testing::TestParamInfo<TsCase>& info) { return std::string(info.param.name); });

TEST(TransportStream, TakesTheRecordersAudioParameters)
{
    // Both descriptors sit in the map's program-level loop, the signature first. The stream type
    // 0x92 names the codec; the channels and both rates come from the audio descriptor.
    const Bytes data = TransportStream(
        0x100, Join({SignatureV2(), AudioDescriptor(2, 16000, 32000)}), {{0x1B, {}}, {0x92, {}}});
    ProbeResult result{};
    MediaDetail detail{};
    ASSERT_EQ(DetectTransportStream(data.data(), data.size(), &result, &detail), PROBE_OK);
    EXPECT_EQ(result.audioCodec, AUDIO_G7221);
    EXPECT_EQ(result.audioChannels, 2);
    EXPECT_EQ(result.audioBitsPerSample, 16);
    EXPECT_EQ(result.audioSampleRate, 16000u);
    EXPECT_EQ(result.audioBitRate, 32000u);
    EXPECT_EQ(detail.audio[0].sampleRate, 16000u);
    EXPECT_EQ(detail.audioCount, 1u);
}

TEST(TransportStream, EndsTheDescriptorLoopAtAKnownTagOfAnotherLength)
{
    Bytes badVideo = VideoDescriptor(704, 576, true, 3600);
    // Byte 1 of a descriptor is its length. The last byte is dropped along with it, so a walk that
    // trusted the lengths would still reach the audio descriptor after it.
    badVideo[1] = 13;
    badVideo.pop_back();
    const Bytes data = TransportStream(
        0x100, Join({SignatureV2(), badVideo, AudioDescriptor(1, 8000, 64000)}), {{0x1B, {}}});
    ProbeResult result{};
    MediaDetail detail{};
    ASSERT_EQ(DetectTransportStream(data.data(), data.size(), &result, &detail), PROBE_OK);
    EXPECT_EQ(detail.video[0].width, 0u);
    // The audio descriptor is intact, so a rate of 0 shows that the loop stopped at the bad one
    // instead of skipping it.
    EXPECT_EQ(result.audioSampleRate, 0u);
}

TEST(TransportStream, RefusesStreamsWithoutACompleteMap)
{
    const Bytes whole = TransportStream(0x100, {}, {{0x1B, {}}});
    // The first 188-byte packet holds the program association, which only says where the map is.
    const Bytes associationOnly(whole.begin(), whole.begin() + 188);
    Bytes lastSectionMissing = whole;
    // The second packet starts at 188. Its 4-byte header and the pointer byte put the section at
    // 188 + 5, and byte 7 of a section is the number of the last one. Setting it to 1 announces a
    // second section that never comes.
    lastSectionMissing[188 + 5 + 7] = 1;  // section 0 of 2
    Bytes tableBitSet = whole;
    // Byte 1 of a section holds flags above the top four bits of its length. Bit 0x40 is always
    // zero in a program map.
    tableBitSet[188 + 5 + 1] |= 0x40;
    // A length of 4095: longer than any section may be, so never gathered to its end.
    Bytes longerThanAnySection = whole;
    // The length has 12 bits: these low four and the whole next byte, together 0xFFF.
    longerThanAnySection[188 + 5 + 1] |= 0x0F;
    longerThanAnySection[188 + 5 + 2] = 0xFF;
    // The last buffer is all sync bytes but one byte short of a packet.
    for (const Bytes& data : {associationOnly, lastSectionMissing, tableBitSet,
                              longerThanAnySection, Bytes(187, 0x47)}) {
        ProbeResult result{};
        EXPECT_EQ(DetectTransportStream(data.data(), data.size(), &result, nullptr),
                  PROBE_NOT_RECOGNISED);
    }
}

// Hand-made program stream units, for what our writer never writes.
Bytes PackHeader(bool mpeg2 = true)
{
    // The MPEG-1 header has 12 bytes, and its fifth starts with the bits 0010, where the MPEG-2
    // header has 01. A reader needs that difference to know the length and find the next unit.
    if (!mpeg2)
        return {0x00, 0x00, 0x01, 0xBA, 0x21, 0x00, 0x01, 0x00, 0x01, 0x80, 0x00, 0x01};
    // The low three bits of the last byte count the stuffing bytes that follow. They are zero in
    // 0xF8, so the next unit starts right after these 14 bytes.
    return {0x00, 0x00, 0x01, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3, 0xF8};
}

// Builds the map from the inside out, because each length field stands before the bytes it counts.
// With two streams and no descriptors the body is 2 + 2 + 2 + 8 + 4 = 18 bytes.
Bytes StreamMap(const Bytes& programDescriptors, const std::vector<EsEntry>& streams)
{
    Bytes entries;
    // Ids simply count up from 0xE0, for audio too. The A-law entry of H264Map therefore gets
    // 0xE1, a video id, and is still reported as audio: the stream type decides.
    uint8_t id = 0xE0;
    for (const EsEntry& stream : streams) {
        entries.push_back(stream.streamType);
        entries.push_back(id++);
        PutBe16(entries, static_cast<uint32_t>(stream.descriptors.size()));
        Append(entries, stream.descriptors);
    }
    Bytes body = {0x80, 0x01};
    PutBe16(body, static_cast<uint32_t>(programDescriptors.size()));
    Append(body, programDescriptors);
    PutBe16(body, static_cast<uint32_t>(entries.size()));
    Append(body, entries);
    // The checksum is left at zero, and maps built here are still accepted, so these tests do not
    // cover a wrong one.
    PutBe32(body, 0);  // CRC
    Bytes out = {0x00, 0x00, 0x01, 0xBC};
    PutBe16(out, static_cast<uint32_t>(body.size()));
    Append(out, body);
    return out;
}

// A unit that is only there to be stepped over. The size counts everything after the length field,
// and the 0x55 filling holds neither a start code nor anything that names a codec.
Bytes Pes(uint8_t id, std::size_t size)
{
    Bytes out = {0x00, 0x00, 0x01, id};
    PutBe16(out, static_cast<uint32_t>(size));
    out.resize(out.size() + size, 0x55);
    return out;
}

// A packet whose payload is `payload`, behind an MPEG-2 packet header without options, or the
// MPEG-1 one: stuffing and a time stamp.
Bytes PesOf(uint8_t id, const Bytes& payload, bool mpeg2 = true)
{
    // In the MPEG-2 header the third byte is the length of the optional fields, here none. The
    // MPEG-1 header has no such length: a reader passes the 0xFF stuffing, then the five bytes of
    // the time stamp that starts with 0x21.
    const Bytes header =
        mpeg2 ? Bytes{0x80, 0x00, 0x00} : Bytes{0xFF, 0xFF, 0x21, 0x00, 0x01, 0x00, 0x01};
    Bytes out = {0x00, 0x00, 0x01, id};
    // The length covers the packet header as well: 3 + 8 = 11 for kH264Sps in an MPEG-2 packet.
    PutBe16(out, static_cast<uint32_t>(header.size() + payload.size()));
    Append(out, header);
    Append(out, payload);
    return out;
}

// Each payload opens with a start code and the unit that gives its codec away: 0x67 & 0x1F is 7,
// an H.264 sequence parameter set; (0x40 >> 1) & 0x3F is 32, an H.265 video parameter set; 0xB3 is
// the MPEG-2 sequence header code.
const Bytes kH264Sps = {0, 0, 0, 1, 0x67, 0x64, 0x00, 0x0D};
const Bytes kH265Vps = {0, 0, 0, 1, 0x40, 0x01, 0x0C, 0x01};
const Bytes kMpeg2Sequence = {0, 0, 1, 0xB3, 0x14, 0x00, 0xF0};

struct PsCase {
    const char* name;
    Bytes data;
    uint32_t answer;
    uint16_t video;
    uint16_t audio;
};

class ProgramStreams : public testing::TestWithParam<PsCase> {};

// The map after a pack header names the streams; without one, the packets' payloads do.
TEST_P(ProgramStreams, AreNamedByTheirMapOrTheirPackets)
{
    const PsCase& c = GetParam();
    ProbeResult result{};
    ASSERT_EQ(DetectProgramStream(c.data.data(), c.data.size(), &result, nullptr), c.answer);
    // A refused stream is judged by its answer alone, so the zero codecs in those cases are
    // placeholders.
    if (c.answer != PROBE_OK)
        return;
    EXPECT_EQ(result.systemFormat, SYSTEM_MPEG2_PS);
    EXPECT_EQ(result.videoCodec, c.video);
    EXPECT_EQ(result.audioCodec, c.audio);
}

Bytes H264Map()
{
    return StreamMap({}, {{0x1B, {}}, {0x90, {}}});
}

// MapTooLong has a body of 2 + 2 + 2 + 1024 + 4 = 1034 bytes, above the 1018 the standard allows.
// UnitPastTheEnd claims 0x1000 bytes and has none. JunkFirst puts a packet between the pack header
// and the map, so the map need not follow at once. Where payloads name the video and no audio is
// known, the audio codec is AUDIO_NONE.
INSTANTIATE_TEST_SUITE_P(
    Units, ProgramStreams,
    testing::Values(
        PsCase{"PackThenMap", Join({PackHeader(), H264Map(), Pes(0xE0, 100)}), PROBE_OK, VIDEO_H264,
               AUDIO_G711_ALAW},
        // Without a map, packets whose payloads name nothing leave the stream unknown.
        PsCase{"NoMap", Join({PackHeader(), Pes(0xE0, 100), PackHeader(), Pes(0xC0, 100)}),
               PROBE_NOT_RECOGNISED, 0, 0},
        PsCase{"NoMapH264", Join({PackHeader(), PesOf(0xE0, kH264Sps), Pes(0xC0, 100)}), PROBE_OK,
               VIDEO_H264, AUDIO_NONE},
        PsCase{"NoMapH264AndMpegAudio",
               Join({PackHeader(), PesOf(0xE0, kH264Sps), PesOf(0xC0, {0xFF, 0xFD, 0x90})}),
               PROBE_OK, VIDEO_H264, AUDIO_MPEG},
        PsCase{"NoMapMpeg1H265", Join({PackHeader(false), PesOf(0xE2, kH265Vps, false)}), PROBE_OK,
               VIDEO_H265, AUDIO_NONE},
        PsCase{"NoMapMpeg2Video", Join({PackHeader(), PesOf(0xE0, kMpeg2Sequence)}), PROBE_OK,
               VIDEO_MPEG2, AUDIO_NONE},
        // Packets before any pack header name nothing.
        PsCase{"NoMapNoPack", Join({PesOf(0xE0, kH264Sps), PesOf(0xE0, kH264Sps)}),
               PROBE_NOT_RECOGNISED, 0, 0},
        // A map before any pack header is passed over.
        PsCase{"MapBeforePack",
               Join({StreamMap({}, {{0x10, {}}}), PackHeader(), H264Map(), Pes(0xE0, 8)}), PROBE_OK,
               VIDEO_H264, AUDIO_G711_ALAW},
        PsCase{"Mpeg1Packs", Join({PackHeader(false), H264Map(), Pes(0xE0, 100)}), PROBE_OK,
               VIDEO_H264, AUDIO_G711_ALAW},
        PsCase{"JunkFirst",
               Join({Bytes(33, 0x77), PackHeader(), Pes(0xE0, 20), H264Map(), Pes(0xE0, 4)}),
               PROBE_OK, VIDEO_H264, AUDIO_G711_ALAW},
        PsCase{"MapTooLong",
               Join({PackHeader(), StreamMap({}, {{0x1B, Bytes(1020, 0)}}), Pes(0xE0, 4)}),
               PROBE_NOT_RECOGNISED, 0, 0},
        PsCase{"UnitPastTheEnd", Join({PackHeader(), Bytes{0, 0, 1, 0xE0, 0x10, 0}}),
               PROBE_NOT_RECOGNISED, 0, 0}),
    [](const testing::TestParamInfo<PsCase>& info) { return std::string(info.param.name); });

TEST(ProgramStream, ReadsOurWritersStreams)
{
    media::ProgramStreamWriter writer;
    // Streams are added before the first packet is written, and a negative index means that the
    // writer refused one.
    const int video = writer.AddVideoStream(VIDEO_H265);
    const int audio = writer.AddAudioStream(AUDIO_G726_16);
    ASSERT_GE(video, 0);
    ASSERT_GE(audio, 0);
    const Bytes frame = Payload({0, 0, 0, 1, 0x26, 0x01}, 5000);
    media::EncodedPacket packet;
    // The packet only points into frame, which therefore has to outlive the WritePacket call.
    packet.data = frame.data();
    packet.size = frame.size();
    packet.pts = 3600;
    packet.keyFrame = true;
    Bytes data;
    // Only a video packet is written, so the audio codec expected below can come from nowhere but
    // the map.
    ASSERT_TRUE(writer.WritePacket(video, packet, data));
    ProbeResult result{};
    MediaDetail detail{};
    ASSERT_EQ(DetectMpeg2Buffer(data.data(), data.size(), &result, &detail), PROBE_OK);
    EXPECT_EQ(result.systemFormat, SYSTEM_MPEG2_PS);
    EXPECT_EQ(result.videoCodec, VIDEO_H265);
    EXPECT_EQ(result.audioCodec, AUDIO_G726_16);
    EXPECT_EQ(detail.nativeFlag, 0u);
}

TEST(ProgramStream, TakesTheRecordersDescriptorsFromTheMap)
{
    // The signature stands at program level while the video descriptor is on the stream's own
    // entry, so having seen the signature must carry over from one loop to the other. The
    // descriptor's H.264 flag is set, which is why videoExtra stays 0.
    const Bytes map = StreamMap(Join({SignatureV2(), AudioDescriptor(1, 8000, 64000)}),
                                {{0x1B, VideoDescriptor(1920, 1080, true, 3600)}, {0x91, {}}});
    const Bytes data = Join({PackHeader(), map, Pes(0xE0, 16)});
    ProbeResult result{};
    MediaDetail detail{};
    ASSERT_EQ(DetectProgramStream(data.data(), data.size(), &result, &detail), PROBE_OK);
    EXPECT_EQ(result.videoExtra, 0);
    EXPECT_EQ(result.audioCodec, AUDIO_G711_ULAW);
    EXPECT_EQ(result.audioSampleRate, 8000u);
    EXPECT_EQ(result.audioBitRate, 64000u);
    EXPECT_EQ(detail.nativeFlag, 1u);
    EXPECT_EQ(detail.video[0].width, 1920u);
    EXPECT_EQ(detail.video[0].height, 1080u);
}

// The system format is compared only when the answer is PROBE_OK, so refused cases leave it at 0.
struct RtpCase {
    const char* name;
    Bytes data;
    uint32_t answer;
    uint16_t system;
};

class RtpPackets : public testing::TestWithParam<RtpCase> {};

TEST_P(RtpPackets, AreKnownByVersionAndPayloadType)
{
    const RtpCase& c = GetParam();
    ProbeResult result{};
    ASSERT_EQ(DetectRtpBuffer(c.data.data(), c.data.size(), &result), c.answer);
    if (c.answer == PROBE_OK) {
        EXPECT_EQ(result.systemFormat, c.system);
    }
}

// The packet is taken by value, so the caller's copy keeps its flags. In the first byte 0x20
// announces padding and 0x10 a header extension; OR leaves the version in the top two bits as it
// was.
Bytes WithFlags(Bytes packet, uint8_t flags)
{
    packet[0] |= flags;
    return packet;
}

// With the padding flag set, the last byte of an RTP packet counts the padding bytes, itself
// included.
Bytes WithLastByte(Bytes packet, uint8_t last)
{
    packet.back() = last;
    return packet;
}

// The fixed header has 12 bytes, so Short, with 11, is one too few. RtpPacket(96, 4) has 16:
// padding of 17 cannot fit, padding of 4 just uses up the payload. MarkerSet shares its byte with
// the payload type, so the top bit must be masked off before the type is compared. Type 112 counts
// only together with the extension flag, and 100 is refused although it lies in the dynamic range.
INSTANTIATE_TEST_SUITE_P(
    Packets, RtpPackets,
    testing::Values(
        RtpCase{"Dynamic96", RtpPacket(96, 20), PROBE_OK, SYSTEM_RTP},
        RtpCase{"Pcma", RtpPacket(8, 160), PROBE_OK, SYSTEM_RTP},
        RtpCase{"MarkerSet", RtpPacket(0x80 | 96, 20), PROBE_OK, SYSTEM_RTP},
        RtpCase{"Dynamic100", RtpPacket(100, 20), PROBE_NOT_RECOGNISED, 0},
        RtpCase{"Version1", Bytes{0x40, 96, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1}, PROBE_NOT_RECOGNISED,
                0},
        RtpCase{"Short", Bytes{0x80, 96, 0, 1, 0, 0, 0, 0, 0, 0, 0}, PROBE_NOT_RECOGNISED, 0},
        RtpCase{"PaddingTooLong", WithLastByte(WithFlags(RtpPacket(96, 4), 0x20), 17),
                PROBE_NOT_RECOGNISED, 0},
        RtpCase{"PaddingFits", WithLastByte(WithFlags(RtpPacket(96, 4), 0x20), 4), PROBE_OK,
                SYSTEM_RTP},
        // Extension length 1 word: 16 + 4 bytes must be there.
        RtpCase{"ExtensionPastEnd",
                WithFlags(Join({RtpPacket(96, 0), Bytes{0xBE, 0xDE, 0, 1}}), 0x10),
                PROBE_NOT_RECOGNISED, 0},
        RtpCase{"ExtensionFits",
                WithFlags(Join({RtpPacket(96, 0), Bytes{0xBE, 0xDE, 0, 1, 1, 2, 3, 4}}), 0x10),
                PROBE_OK, SYSTEM_RTP},
        RtpCase{"Type112Alone", RtpPacket(112, 20), PROBE_NOT_RECOGNISED, 0},
        RtpCase{"Type112WithExtension", WithFlags(RtpPacket(112, 20), 0x10), PROBE_OK, SYSTEM_RTP},
        // A media header first: its own system format answers, or the packet after it.
        RtpCase{"HeaderNamingTheSystem", MediaHeaderBytes(SYSTEM_MPEG2_PS, VIDEO_H264, 0), PROBE_OK,
                SYSTEM_MPEG2_PS},
        RtpCase{"HeaderThenPacket", Join({MediaHeaderBytes(0, VIDEO_H264, 0), RtpPacket(97, 8)}),
                PROBE_OK, SYSTEM_RTP},
        RtpCase{"HeaderThenShortPacket",
                Join({MediaHeaderBytes(0, VIDEO_H264, 0), Bytes{0x80, 97}}), PROBE_NOT_RECOGNISED,
                0}),
    [](const testing::TestParamInfo<RtpCase>& info) { return std::string(info.param.name); });

// A bare packet has little to mark it, so this checks that no detector behind ProbeBuffer claims
// it as something else.
TEST(RtpPacket, IsRecognisedByTheBufferEntry)
{
    const Bytes packet = RtpPacket(96, 200);
    ProbeResult result{};
    ASSERT_EQ(ProbeBuffer(packet.data(), packet.size(), &result), PROBE_OK);
    EXPECT_EQ(result.systemFormat, SYSTEM_RTP);
}

}  // namespace
