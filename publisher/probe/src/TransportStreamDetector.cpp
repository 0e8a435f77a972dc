// MPEG-2 transport streams (ISO/IEC 13818-1 2.4): the program association table names the program
// map's PID, and the complete program map names the streams.
#include <vector>

#include "Bytes.h"
#include "RecorderDescriptors.h"
#include "media/MediaHeader.h"
#include "media/aac/AacConfig.h"
#include "probe/Detectors.h"

namespace mediaprobe {
namespace {

constexpr std::size_t kPacketSize = 188;
constexpr uint8_t kSyncByte = 0x47;
constexpr uint16_t kNoPid = 0xFFFF;

enum class PacketOutcome { Used, Broken };

constexpr uint8_t kAacStreamType = 0x0F;

// ISO/IEC 13818-1 bounds the association and map sections to 1024 bytes, yet recorders that list
// a stream for every input they may carry write maps of hundreds of streams, up to the 4096 bytes
// of a private section (2.4.4.11), and the demuxers of the player and the converter read them so.
constexpr std::size_t kMaxSectionSize = 4096;

struct TsState {
    uint16_t programNumber = 0;
    uint16_t mapPid = kNoPid;
    bool mapComplete = false;
    // The section of each table gathered so far: one that lists many streams or programs spans
    // several packets.
    std::vector<uint8_t> association;
    std::vector<uint8_t> map;
    StreamTypes types;
    RecorderDescriptors descriptors;
    uint16_t audioPid = kNoPid;
    // The sound's own format, from its first ADTS header (ISO/IEC 13818-7 6.2).
    uint8_t adtsChannels = 0;
    uint32_t adtsSampleRate = 0;
};

// The rate and channels of the ADTS header at the start of `frame`; false without one.
bool ReadAdtsFormat(const uint8_t* frame, std::size_t size, uint8_t& channels, uint32_t& rate)
{
    if (!media::StartsWithAdts(frame, size))
        return false;
    const uint32_t named = media::AacSampleRate((frame[2] >> 2) & 0x0F);
    const uint8_t channelConfig = static_cast<uint8_t>(((frame[2] & 1) << 2) | (frame[3] >> 6));
    if (named == 0 || channelConfig == 0)
        return false;
    rate = named;
    // Configuration 7 is 7.1: eight channels.
    channels = channelConfig == 7 ? 8 : channelConfig;
    return true;
}

// The first PES packet of the AAC stream: its payload starts with an ADTS frame.
PacketOutcome ReadAudioStart(const uint8_t* payload, std::size_t size, TsState& state)
{
    if (size < 9 || payload[0] != 0 || payload[1] != 0 || payload[2] != 1)
        return PacketOutcome::Used;
    const std::size_t frame = 9 + std::size_t{payload[8]};
    if (frame < size)
        ReadAdtsFormat(payload + frame, size - frame, state.adtsChannels, state.adtsSampleRate);
    return PacketOutcome::Used;
}

// Whether a later program map may still add what the first lacked: a camera's stream whose sound
// starts after its pictures names the sound in its second map.
bool AwaitsLaterStreams(const TsState& state)
{
    return state.types.video == 0 || state.types.audio == 0;
}

// Whether the probe still looks for the sound's format: an AAC stream that no recorder
// descriptor describes.
bool AwaitsAudioFormat(const TsState& state)
{
    return state.types.audio == kAacStreamType && !state.descriptors.signature &&
           state.audioPid != kNoPid && state.adtsSampleRate == 0;
}

// The section of a table at the start of `payload`: it must have its '0' bit clear and fit.
bool SectionFits(const uint8_t* payload, std::size_t size, std::size_t& sectionLength)
{
    if (size < 3 || (payload[1] & 0x40) != 0)
        return false;
    sectionLength = ((payload[1] & 0x0F) << 8) | payload[2];
    return sectionLength + 3 <= size;
}

PacketOutcome ReadAssociation(const uint8_t* table, std::size_t size, TsState& state)
{
    std::size_t sectionLength = 0;
    if (!SectionFits(table, size, sectionLength))
        return PacketOutcome::Broken;
    // Entries from byte 8 up to the CRC, which starts at sectionLength - 1.
    for (std::size_t entry = 8; entry + 4 + 1 <= sectionLength; entry += 4) {
        const uint16_t program = Be16(table + entry);
        if (program != 0) {
            state.programNumber = program;
            state.mapPid = Be16(table + entry + 2) & 0x1FFF;
        }
    }
    return PacketOutcome::Used;
}

PacketOutcome ReadProgramMap(const uint8_t* table, std::size_t size, TsState& state)
{
    std::size_t sectionLength = 0;
    if (!SectionFits(table, size, sectionLength))
        return PacketOutcome::Broken;
    if (sectionLength < 9 || Be16(table + 3) != state.programNumber)
        return PacketOutcome::Used;
    const std::size_t end = sectionLength - 1;  // where the CRC starts
    const std::size_t infoLength = Be16(table + 10) & 0x0FFF;
    if (!Fits(size, 12, infoLength))
        return PacketOutcome::Broken;
    ReadRecorderDescriptors(table + 12, infoLength, state.descriptors);
    StreamTypes types = state.types;
    for (std::size_t position = 12 + infoLength; position < end;) {
        if (!Fits(size, position, 5))
            return PacketOutcome::Broken;
        const uint8_t streamType = table[position];
        const std::size_t esInfoLength = Be16(table + position + 3) & 0x0FFF;
        if (!Fits(size, position + 5, esInfoLength))
            return PacketOutcome::Broken;
        NoteStreamType(streamType, types);
        if (types.audio == streamType)
            state.audioPid = Be16(table + position + 1) & 0x1FFF;
        if (state.descriptors.signature)
            ReadRecorderDescriptors(table + position + 5, esInfoLength, state.descriptors);
        position += 5 + esInfoLength;
    }
    state.types = types;
    if (table[6] == table[7])
        state.mapComplete = true;
    return PacketOutcome::Used;
}

using SectionReader = PacketOutcome (*)(const uint8_t*, std::size_t, TsState&);

// Reads the gathered section once it is whole; a section longer than a table may be is dropped.
PacketOutcome ReadGathered(std::vector<uint8_t>& pending, SectionReader read, TsState& state)
{
    if (pending.size() < 3)
        return PacketOutcome::Used;
    const std::size_t whole = (std::size_t{pending[1] & 0x0Fu} << 8 | pending[2]) + 3;
    if (whole > kMaxSectionSize) {
        pending.clear();
        return PacketOutcome::Broken;
    }
    if (pending.size() < whole)
        return PacketOutcome::Used;
    const std::vector<uint8_t> section(pending.begin(), pending.begin() + whole);
    pending.clear();
    return read(section.data(), section.size(), state);
}

// One packet of a table's PID: a section that starts in it (after the pointer field and the end
// of the section before), or the next part of the one being gathered.
PacketOutcome GatherSection(const uint8_t* payload, std::size_t size, bool unitStart,
                            std::vector<uint8_t>& pending, SectionReader read, TsState& state)
{
    if (!unitStart) {
        if (pending.empty())
            return PacketOutcome::Used;
        pending.insert(pending.end(), payload, payload + size);
        return ReadGathered(pending, read, state);
    }
    const std::size_t pointer = size < 1 ? size : std::size_t{payload[0]};
    if (pointer + 1 > size)
        return PacketOutcome::Broken;
    if (!pending.empty()) {
        pending.insert(pending.end(), payload + 1, payload + 1 + pointer);
        ReadGathered(pending, read, state);
        pending.clear();
    }
    pending.assign(payload + 1 + pointer, payload + size);
    return ReadGathered(pending, read, state);
}

PacketOutcome ReadPacket(const uint8_t* packet, TsState& state)
{
    const uint16_t pid = ((packet[1] & 0x1F) << 8) | packet[2];
    const bool unitStart = (packet[1] & 0x40) != 0;
    const uint8_t adaptation = (packet[3] >> 4) & 3;
    const uint8_t* payload = nullptr;
    std::size_t size = 0;
    if (adaptation == 1) {
        payload = packet + 4;
        size = kPacketSize - 4;
    } else if (adaptation == 3) {
        const std::size_t fieldLength = packet[4];
        if (fieldLength > 183)
            return PacketOutcome::Broken;
        payload = packet + 5 + fieldLength;
        size = 183 - fieldLength;
    }
    if (payload == nullptr)
        return PacketOutcome::Used;
    if (state.mapComplete && pid == state.audioPid && unitStart)
        return ReadAudioStart(payload, size, state);
    if (pid == 0)
        return GatherSection(payload, size, unitStart, state.association, &ReadAssociation, state);
    // Maps after the first complete one are read on: a later one may add a stream.
    if (pid == state.mapPid)
        return GatherSection(payload, size, unitStart, state.map, &ReadProgramMap, state);
    return PacketOutcome::Used;
}

// A stream without the recorders' descriptors is described by its own sound, as the other
// containers are.
void SetAdtsFormat(const TsState& state, ProbeResult& result, MediaDetail* detail)
{
    if (state.adtsSampleRate == 0)
        return;
    result.audioChannels = state.adtsChannels;
    result.audioBitsPerSample = 16;
    result.audioSampleRate = state.adtsSampleRate;
    if (detail == nullptr)
        return;
    detail->audio[0].channels = state.adtsChannels;
    detail->audio[0].bitsPerSample = 16;
    detail->audio[0].sampleRate = state.adtsSampleRate;
}

}  // namespace

uint32_t DetectTransportStream(const uint8_t* data, std::size_t length, ProbeResult* result,
                               MediaDetail* detail)
{
    if (data == nullptr || result == nullptr || length < kPacketSize)
        return PROBE_NOT_RECOGNISED;
    TsState state;
    std::size_t position = 0;
    while (Fits(length, position, kPacketSize)) {
        if (data[position] != kSyncByte) {
            position = FindBytes(data, length, position + 1, &kSyncByte, 1);
            if (position == kNotFound)
                break;
            continue;
        }
        if (ReadPacket(data + position, state) == PacketOutcome::Broken) {
            ++position;
            continue;
        }
        position += kPacketSize;
        if (state.mapComplete && !AwaitsLaterStreams(state) && !AwaitsAudioFormat(state))
            break;
    }
    if (!state.mapComplete)
        return PROBE_NOT_RECOGNISED;
    result->systemFormat = SYSTEM_MPEG2_TS;
    if (detail != nullptr) {
        detail->systemFormat = SYSTEM_MPEG2_TS;
        detail->nativeFlag = state.descriptors.signature                    ? 1
                             : state.mapPid == 0xFF || state.mapPid == 0x62 ? 3
                                                                            : 0;
    }
    MapStreamTypes(state.types, state.descriptors, *result, detail);
    SetAdtsFormat(state, *result, detail);
    return PROBE_OK;
}

}  // namespace mediaprobe
