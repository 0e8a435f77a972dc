/*
 * Builds, byte by byte, the media samples the probe tests feed to the detectors, and puts them in
 * temporary files where a test needs a path. The Put functions append one value at the end of a
 * buffer, and resize fills with zeros up to the next field's offset, so the order of calls is the
 * layout itself. Nested formats are made from the inside out, because a length field needs its
 * finished body. The builders share no mutable state and return new buffers. Fields the tests do
 * not need stay zero or fixed.
 */
#include "ProbeTestKit.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <unistd.h>

namespace probetest {

// Keeps the low 16 bits and silently drops the rest: 0x12345 is written as 45 23. The wide
// parameter lets callers pass int and 32-bit expressions without a cast.
void PutLe16(Bytes& out, uint32_t value)
{
    out.push_back(value & 0xFF);
    out.push_back((value >> 8) & 0xFF);
}

void PutLe32(Bytes& out, uint32_t value)
{
    PutLe16(out, value & 0xFFFF);
    PutLe16(out, value >> 16);
}

void PutLe64(Bytes& out, uint64_t value)
{
    PutLe32(out, static_cast<uint32_t>(value));
    PutLe32(out, static_cast<uint32_t>(value >> 32));
}

void PutBe16(Bytes& out, uint32_t value)
{
    out.push_back((value >> 8) & 0xFF);
    out.push_back(value & 0xFF);
}

// High half first, so 0x12345678 is written as 12 34 56 78; PutLe32 gives 78 56 34 12.
void PutBe32(Bytes& out, uint32_t value)
{
    PutBe16(out, value >> 16);
    PutBe16(out, value & 0xFFFF);
}

void PutBe64(Bytes& out, uint64_t value)
{
    PutBe32(out, static_cast<uint32_t>(value >> 32));
    PutBe32(out, static_cast<uint32_t>(value));
}

// Writes no terminating zero and does not pad, so a four-letter code takes exactly four bytes and
// a shorter one shifts every field after it.
void PutText(Bytes& out, const char* text)
{
    out.insert(out.end(), text, text + std::strlen(text));
}

// The two must be different buffers: a vector may not insert a range of itself.
void Append(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        Append(out, part);
    return out;
}

// Offsets: magic 0, system format 8, video 10, audio 12, channels 14, bits 15, sample rate 16. The
// fields end at 24 and zeros fill up to 40.
Bytes MediaHeaderBytes(uint16_t systemFormat, uint16_t videoCodec, uint16_t audioCodec,
                       uint8_t channels, uint8_t bits, uint32_t sampleRate)
{
    Bytes out;
    PutText(out, "QXVB");
    PutLe16(out, 0x0101);
    PutLe16(out, 0);
    PutLe16(out, systemFormat);
    PutLe16(out, videoCodec);
    PutLe16(out, audioCodec);
    out.push_back(channels);
    out.push_back(bits);
    PutLe32(out, sampleRate);
    PutLe32(out, 0);
    out.resize(40, 0);
    return out;
}

// Also 40 bytes long, but with the standard at 18, channels at 20, bits at 22, sample rate at 24,
// resolution at 28 and audio code at 32.
Bytes LegacyHeaderBytes(const char* magic, uint16_t videoStandard, uint32_t resolution,
                        uint32_t audioCode, uint8_t channels, uint8_t bits, uint32_t sampleRate)
{
    Bytes out;
    PutText(out, magic);
    out.resize(18, 0);
    PutLe16(out, videoStandard);
    out.push_back(channels);
    out.push_back(0);
    out.push_back(bits);
    out.push_back(0);
    PutLe32(out, sampleRate);
    PutLe32(out, resolution);
    PutLe32(out, audioCode);
    PutLe32(out, 0);
    return out;
}

Bytes GroupBytes(uint32_t groupType, uint16_t width, uint16_t height, uint32_t frameRate,
                 const std::vector<Block>& blocks, uint32_t countField)
{
    Bytes out;
    PutLe32(out, 1);
    out.resize(12, 0);
    PutLe32(out, groupType);
    // Two blocks are written as 0x1002. A nonzero countField goes in as it is, so a test can state
    // a count that does not match the blocks; a count field of 0 cannot be asked for.
    PutLe32(out, countField != 0 ? countField : 0x1000 + static_cast<uint32_t>(blocks.size()));
    PutLe16(out, width);
    PutLe16(out, height);
    PutLe32(out, 0x1001);
    PutLe32(out, 0x1000 + frameRate);
    out.resize(48, 0);
    for (const Block& block : blocks) {
        PutLe16(out, block.type);
        // The resize is relative because a block can start at any offset. Type and zeros take 16
        // bytes, the payload length follows at 16, and the payload starts at 20.
        out.resize(out.size() + 14, 0);
        PutLe32(out, static_cast<uint32_t>(block.payload.size()));
        Append(out, block.payload);
    }
    return out;
}

// A size below the length of start cuts start short; an empty start gives fill alone.
Bytes Payload(std::initializer_list<uint8_t> start, std::size_t size)
{
    Bytes out(start);
    // 0x55 fill: no start code, no group marker.
    out.resize(size, 0x55);
    return out;
}

// The size counts the 8 bytes of size and type too: a 4-byte body gives 12.
Bytes Box(const char* type, const Bytes& body)
{
    Bytes out;
    PutBe32(out, static_cast<uint32_t>(8 + body.size()));
    PutText(out, type);
    Append(out, body);
    return out;
}

// A 32-bit size of 1 sends the reader to the 64-bit size after the type. That makes the header 16
// bytes, which the size includes: a 10-byte body gives 26.
Bytes LargeBox(const char* type, const Bytes& body)
{
    Bytes out;
    PutBe32(out, 1);
    PutText(out, type);
    PutBe64(out, 16 + body.size());
    Append(out, body);
    return out;
}

namespace {

// The size is written before the entry is complete, so the caller must fill the buffer to exactly
// that length: 86 for video, 36 for audio.
Bytes SampleEntryStart(const char* format, std::size_t size)
{
    Bytes out;
    PutBe32(out, static_cast<uint32_t>(size));
    PutText(out, format);
    out.resize(14, 0);
    PutBe16(out, 1);  // data reference index
    return out;
}

}  // namespace

Bytes VideoSampleEntry(const char* format, uint16_t width, uint16_t height)
{
    Bytes out = SampleEntryStart(format, 86);
    out.resize(32, 0);
    PutBe16(out, width);
    PutBe16(out, height);
    out.resize(86, 0);
    return out;
}

Bytes AudioSampleEntry(const char* format, uint16_t channels, uint16_t bits, uint16_t rate)
{
    Bytes out = SampleEntryStart(format, 36);
    out.resize(24, 0);
    PutBe16(out, channels);
    PutBe16(out, bits);
    PutBe32(out, 0);
    // The rate is 16.16 fixed point: 8000 becomes 0x1F400000. Widening to uint32_t first keeps the
    // shift out of signed int. These four bytes end the entry at 36, so no padding follows.
    PutBe32(out, uint32_t{rate} << 16);
    return out;
}

Bytes Stsd(const std::vector<Bytes>& entries)
{
    Bytes body;
    PutBe32(body, 0);
    PutBe32(body, static_cast<uint32_t>(entries.size()));
    for (const Bytes& entry : entries)
        Append(body, entry);
    return Box("stsd", body);
}

// The version sits in the top byte of the first word. Version 1 has 64-bit times and duration
// around a 32-bit timescale; any other value gets the 32-bit layout, which cuts the duration to
// its low 32 bits. Duration counts timescale units: 90000 at 45000 is 2 seconds.
Bytes Mdhd(int version, uint32_t timescale, uint64_t duration)
{
    Bytes body;
    PutBe32(body, static_cast<uint32_t>(version) << 24);
    if (version == 1) {
        PutBe64(body, 0);
        PutBe64(body, 0);
        PutBe32(body, timescale);
        PutBe64(body, duration);
    } else {
        PutBe32(body, 0);
        PutBe32(body, 0);
        PutBe32(body, timescale);
        PutBe32(body, static_cast<uint32_t>(duration));
    }
    PutBe32(body, 0);  // language, quality
    return Box("mdhd", body);
}

Bytes Moov(const std::vector<Track>& tracks)
{
    Bytes traks;
    for (const Track& track : tracks) {
        Bytes stsz;
        PutBe32(stsz, 0);
        PutBe32(stsz, 0);
        PutBe32(stsz, track.samples);
        // The track's stsd and mdhd are copied in as they are, so they must be complete boxes, as
        // Stsd and Mdhd return them; an empty one just leaves its box out.
        Bytes stbl = track.stsd;
        Append(stbl, Box("stsz", stsz));
        Bytes mdia = track.mdhd;
        Append(mdia, Box("minf", Box("stbl", stbl)));
        Append(traks, Box("trak", Box("mdia", mdia)));
    }
    return Box("moov", traks);
}

namespace {

Bytes TsPacket(uint16_t pid, const Bytes& section)
{
    // 0x40 marks the start of a payload unit, 0x10 a payload without adaptation field, and the
    // last 0x00 is the pointer field: the section starts right behind it. The PID must fit 13 bits
    // or it would spill into the flags.
    Bytes out = {0x47, static_cast<uint8_t>(0x40 | (pid >> 8)), static_cast<uint8_t>(pid & 0xFF),
                 0x10, 0x00};
    Append(out, section);
    // Checked before the resize, which would otherwise cut a long section without a word. Five
    // header bytes leave 183 for the section.
    if (out.size() > 188)
        throw std::length_error("section does not fit one packet");
    out.resize(188, 0xFF);
    return out;
}

// table id, the section length over `body` and a CRC that nobody checks.
Bytes Section(uint8_t tableId, const Bytes& body)
{
    Bytes out = {tableId};
    // The length counts the body and the 4 CRC bytes: the 9-byte association gives 13, written as
    // 0xB00D.
    PutBe16(out, 0xB000 | static_cast<uint32_t>(body.size() + 4));
    Append(out, body);
    PutBe32(out, 0);
    return out;
}

}  // namespace

Bytes TransportStream(uint16_t mapPid, const Bytes& programDescriptors,
                      const std::vector<EsEntry>& streams)
{
    Bytes association;
    PutBe16(association, 1);  // transport stream id
    association.insert(association.end(), {0xC1, 0x00, 0x00});
    PutBe16(association, 1);  // program number
    PutBe16(association, 0xE000 | mapPid);
    Bytes map;
    PutBe16(map, 1);
    map.insert(map.end(), {0xC1, 0x00, 0x00});
    PutBe16(map, 0xE100);  // PCR PID
    PutBe16(map, 0xF000 | static_cast<uint32_t>(programDescriptors.size()));
    Append(map, programDescriptors);
    // Streams get PIDs 0x100, 0x101 and so on in list order, so the first one is also the PCR PID
    // named above. With no descriptors the map packet holds 33 streams, 9 + 33 * 5 = 174 of 176
    // body bytes; one more makes TsPacket throw.
    uint16_t pid = 0x100;
    for (const EsEntry& stream : streams) {
        map.push_back(stream.streamType);
        PutBe16(map, 0xE000 | pid++);
        PutBe16(map, 0xF000 | static_cast<uint32_t>(stream.descriptors.size()));
        Append(map, stream.descriptors);
    }
    Bytes out = TsPacket(0, Section(0x00, association));
    Append(out, TsPacket(mapPid, Section(0x02, map)));
    return out;
}

Bytes SignatureDescriptor(uint16_t version)
{
    Bytes out = {0x40, 14, 'B', 'V'};
    PutBe16(out, version);
    out.resize(16, 0);
    return out;
}

Bytes VideoDescriptor(uint16_t width, uint16_t height, bool h264, uint32_t frameInterval)
{
    Bytes out = {0x42, 14, 0, 0, 0, 0};
    PutBe16(out, width);
    PutBe16(out, height);
    out.push_back(h264 ? 0x10 : 0x00);
    out.resize(13, 0);
    // The interval is split into 16 high bits and 7 low bits, the low ones shifted past the last
    // bit: 3600 is 28 * 128 + 16, written as 00 1C 20.
    PutBe16(out, frameInterval / 128);
    out.push_back(static_cast<uint8_t>((frameInterval % 128) << 1));
    return out;
}

Bytes AudioDescriptor(uint8_t channels, uint32_t sampleRate, uint32_t bitRate)
{
    Bytes out = {0x43, 10, 0, 0, static_cast<uint8_t>(channels - 1)};
    // Both rates are split into 16 high and 6 low bits: 44100 is 689 * 64 + 4, so the third byte
    // is 4 << 2 = 16.
    PutBe16(out, sampleRate / 64);
    out.push_back(static_cast<uint8_t>((sampleRate % 64) << 2));
    PutBe16(out, bitRate / 64);
    out.push_back(static_cast<uint8_t>((bitRate % 64) << 2));
    out.push_back(0);
    return out;
}

Bytes RtpPacket(uint8_t payloadType, std::size_t payloadSize)
{
    // 0x80 is RTP version 2. A payload type above 127 would set the marker bit.
    Bytes out = {0x80, payloadType};
    PutBe16(out, 1);
    PutBe32(out, 3000);
    PutBe32(out, 0x12345678);
    out.resize(out.size() + payloadSize, 0x11);
    return out;
}

namespace {

Bytes Chunk(const char* id, const Bytes& body)
{
    Bytes out;
    PutText(out, id);
    PutLe32(out, static_cast<uint32_t>(body.size()));
    Append(out, body);
    // RIFF chunks start at even offsets. The pad byte is not counted: a 5-byte body states 5 and
    // takes 14 bytes in all.
    if (body.size() % 2 != 0)
        out.push_back(0);
    return out;
}

Bytes List(const char* type, const Bytes& body)
{
    Bytes content;
    PutText(content, type);
    Append(content, body);
    return Chunk("LIST", content);
}

Bytes StreamList(const AviStream& stream)
{
    Bytes strh;
    PutText(strh, stream.type);
    if (std::strcmp(stream.type, "vids") == 0)
        PutText(strh, stream.handler);
    else
        PutLe32(strh, 0);
    // Scale and rate must land at offsets 20 and 24; 25 / 1 gives 25 frames a second.
    strh.resize(20, 0);
    PutLe32(strh, 1);   // scale
    PutLe32(strh, 25);  // rate
    strh.resize(56, 0);
    Bytes strf;
    if (std::strcmp(stream.type, "auds") == 0) {
        PutLe16(strf, stream.formatTag);
        PutLe16(strf, 1);     // channels
        PutLe32(strf, 8000);  // sample rate
        PutLe32(strf, 8000);  // average bytes per second
        PutLe16(strf, 1);     // block alignment
        PutLe16(strf, 8);     // bits per sample
        PutLe16(strf, 0);
    } else {
        strf.resize(40, 0);
    }
    Bytes body = Chunk("strh", strh);
    Append(body, Chunk("strf", strf));
    return List("strl", body);
}

}  // namespace

Bytes AviFile(const std::vector<AviStream>& streams, std::size_t junkInHeader)
{
    Bytes avih;
    PutLe32(avih, 40000);
    avih.resize(16, 0);
    PutLe32(avih, 50);  // total frames
    PutLe32(avih, 0);
    PutLe32(avih, static_cast<uint32_t>(streams.size()));
    PutLe32(avih, 0);
    PutLe32(avih, 160);
    PutLe32(avih, 120);
    avih.resize(56, 0);
    Bytes header = Chunk("avih", avih);
    for (const AviStream& stream : streams)
        Append(header, StreamList(stream));
    // Junk pushes the movi list further into the file; 0 adds no chunk at all.
    if (junkInHeader != 0)
        Append(header, Chunk("JUNK", Bytes(junkInHeader, 0)));
    Bytes content;
    PutText(content, "AVI ");
    Append(content, List("hdrl", header));
    Append(content, List("movi", Bytes(64, 0)));
    return Chunk("RIFF", content);
}

// The arguments index the tables unchecked: layer 1 to 3, bitRateIndex 1 to 14, rateIndex 0 to 2.
// Index 0 gives a length of 0, and the resize in the loop then drops the frame header again.
Bytes Mp3File(bool id3, int layer, int bitRateIndex, int rateIndex, int frames)
{
    static const int kLayer1[] = {0,   32,  64,  96,  128, 160, 192, 224,
                                  256, 288, 320, 352, 384, 416, 448};
    static const int kLayer2[] = {0,   32,  48,  56,  64,  80,  96, 112,
                                  128, 160, 192, 224, 256, 320, 384};
    static const int kLayer3[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const int kRates[] = {44100, 48000, 32000};
    const int kbit = layer == 1   ? kLayer1[bitRateIndex]
                     : layer == 2 ? kLayer2[bitRateIndex]
                                  : kLayer3[bitRateIndex];
    const int rate = kRates[rateIndex];
    // The padding bit stays 0, so the division rounds down: layer 3 at 128 kbit and 44100 Hz gives
    // 417 bytes. Layer 1 counts 4-byte slots, so it rounds before the factor 4.
    const std::size_t length = layer == 1 ? static_cast<std::size_t>(12 * kbit * 1000 / rate * 4)
                                          : static_cast<std::size_t>(144 * kbit * 1000 / rate);
    Bytes out;
    if (id3) {
        out = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20};
        out.resize(out.size() + 20, 0);
    }
    const uint8_t layerBits = static_cast<uint8_t>(4 - layer);
    for (int i = 0; i < frames; ++i) {
        const std::size_t start = out.size();
        out.push_back(0xFF);
        // Sync bits, MPEG-1, layer and no CRC. The layer is stored as 4 - layer, so layer 3 gives
        // 0xFB.
        out.push_back(static_cast<uint8_t>(0xE0 | 0x18 | (layerBits << 1) | 1));
        out.push_back(static_cast<uint8_t>((bitRateIndex << 4) | (rateIndex << 2)));
        out.push_back(0xC0);  // mono
        out.resize(start + length, 0);
    }
    PutText(out, "TAG");
    out.resize(out.size() + 125, 0);
    return out;
}

TempFile::TempFile(const Bytes& content)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "probe_test_XXXXXX").string();
    // mkstemp writes the real name over the X letters, so pattern holds the path afterwards.
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        throw std::runtime_error("cannot make a temporary file");
    std::size_t written = 0;
    // write may take only part of the data, so the loop goes on from where it stopped.
    while (written < content.size()) {
        const ssize_t n = write(fd, content.data() + written, content.size() - written);
        if (n <= 0) {
            close(fd);
            throw std::runtime_error("cannot write a temporary file");
        }
        written += static_cast<std::size_t>(n);
    }
    close(fd);
    m_path = pattern;
}

void TempFile::WriteAt(uint64_t offset, const Bytes& content) const
{
    // r+b keeps the existing content, where w would empty it. Writing beyond the end leaves a gap
    // that reads as zeros.
    std::FILE* file = std::fopen(m_path.c_str(), "r+b");
    if (file == nullptr)
        throw std::runtime_error("cannot open a temporary file");
    const bool written = fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 &&
                         std::fwrite(content.data(), 1, content.size(), file) == content.size();
    // Closed before the throw, so a failed write leaves no open handle.
    std::fclose(file);
    if (!written)
        throw std::runtime_error("cannot write a temporary file");
}

TempFile::~TempFile()
{
    std::remove(m_path.c_str());
}

}  // namespace probetest
