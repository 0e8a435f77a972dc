// Small writers of the byte layouts the probe reads, for fixtures that show one fault each, and a
// temporary file that removes itself.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace probetest {

using Bytes = std::vector<uint8_t>;

void PutLe16(Bytes& out, uint32_t value);
void PutLe32(Bytes& out, uint32_t value);
void PutLe64(Bytes& out, uint64_t value);
void PutBe16(Bytes& out, uint32_t value);
void PutBe32(Bytes& out, uint32_t value);
void PutBe64(Bytes& out, uint64_t value);
void PutText(Bytes& out, const char* text);  // without its terminator
void Append(Bytes& out, const Bytes& more);
Bytes Join(std::initializer_list<Bytes> parts);

// A media header ("QXVB") with these codes and audio parameters.
Bytes MediaHeaderBytes(uint16_t systemFormat, uint16_t videoCodec, uint16_t audioCodec,
                       uint8_t channels = 0, uint8_t bits = 0, uint32_t sampleRate = 0);

// The older 40-byte header.
Bytes LegacyHeaderBytes(const char* magic, uint16_t videoStandard, uint32_t resolution,
                        uint32_t audioCode, uint8_t channels, uint8_t bits, uint32_t sampleRate);

// One block of the native block stream.
struct Block {
    uint16_t type;
    Bytes payload;
};
// A group of the native block stream: video groups (type 0x1000) carry the picture size and
// frame rate; `countField` overrides 0x1000 + the number of blocks when not 0.
Bytes GroupBytes(uint32_t groupType, uint16_t width, uint16_t height, uint32_t frameRate,
                 const std::vector<Block>& blocks, uint32_t countField = 0);
// A video frame payload of `size` bytes that starts with `start`.
Bytes Payload(std::initializer_list<uint8_t> start, std::size_t size);

// An ISO base media box.
Bytes Box(const char* type, const Bytes& body);
// A box with a 64-bit size field.
Bytes LargeBox(const char* type, const Bytes& body);
// A sample description with these entries, each a sample entry of the format and fields.
Bytes VideoSampleEntry(const char* format, uint16_t width, uint16_t height);
Bytes AudioSampleEntry(const char* format, uint16_t channels, uint16_t bits, uint16_t rate);
Bytes Stsd(const std::vector<Bytes>& entries);
// "mdhd" of version 0 or 1.
Bytes Mdhd(int version, uint32_t timescale, uint64_t duration);
// moov with one track per (mdhd, stsd, sample count).
struct Track {
    Bytes mdhd;
    Bytes stsd;
    uint32_t samples;
};
Bytes Moov(const std::vector<Track>& tracks);

// A transport stream whose map PID is `mapPid`: the association table, then the map listing the
// (stream type, descriptors) entries after the program descriptors.
struct EsEntry {
    uint8_t streamType;
    Bytes descriptors;
};
Bytes TransportStream(uint16_t mapPid, const Bytes& programDescriptors,
                      const std::vector<EsEntry>& streams);
// The recorders' descriptors: the signature with a version, the video (size, H.264 flag, frame
// interval in 90 kHz units) and the audio (channels, sample rate, bit rate).
Bytes SignatureDescriptor(uint16_t version);
Bytes VideoDescriptor(uint16_t width, uint16_t height, bool h264, uint32_t frameInterval);
Bytes AudioDescriptor(uint8_t channels, uint32_t sampleRate, uint32_t bitRate);

// An RTP packet header of version 2 with the payload type, then `payloadSize` bytes.
Bytes RtpPacket(uint8_t payloadType, std::size_t payloadSize);

// A RIFF AVI head: the header list with the main header and one stream list per (type, handler
// or format tag), then a movie list; `junkInHeader` bytes of padding inside the header list.
struct AviStream {
    const char* type;     // "vids", "auds", "txts"
    const char* handler;  // the video handler
    uint16_t formatTag;   // the audio format tag
};
Bytes AviFile(const std::vector<AviStream>& streams, std::size_t junkInHeader = 0);

// An ID3v2 tag of `tagBody` bytes, then `frames` MPEG-1 frames of the layer (1 to 3) at the
// bit-rate index and 44.1 kHz (index 0) or 48 kHz (index 1), then 128 bytes of ID3v1.
Bytes Mp3File(bool id3, int layer, int bitRateIndex, int rateIndex, int frames);

// A file with the given bytes that is removed with the object.
class TempFile {
public:
    explicit TempFile(const Bytes& content);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const char* path() const { return m_path.c_str(); }
    // Writes `content` at `offset`, leaving a hole before it: large files cost no disk.
    void WriteAt(uint64_t offset, const Bytes& content) const;

private:
    std::string m_path;
};

}  // namespace probetest
