/*
 * Carries metadata records inside H.264 and H.265 streams as SEI user data marked with a fixed
 * UUID. When writing, each record gets its own SEI NAL unit, and these go in ahead of the access
 * unit's first slice. When reading, messages of another type or UUID are stepped over and the rest
 * go to DecodeRecord, which adds them to the caller's metadata. Records read before a failure stay
 * there.
 */
#include "media/rec/SeiMetadata.h"

#include <algorithm>

#include "media/nal/NalSyntax.h"
#include "rec/MetadataRecords.h"
#include "rec/NalCodecTraits.h"

namespace media {

// The suite's own UUID (random, version 4): 5a1e7c3f-9b84-4d2e-a6f1-0c3b8e29d471.
const uint8_t SUITE_SEI_UUID[16] = {0x5A, 0x1E, 0x7C, 0x3F, 0x9B, 0x84, 0x4D, 0x2E,
                                    0xA6, 0xF1, 0x0C, 0x3B, 0x8E, 0x29, 0xD4, 0x71};

namespace {

constexpr unsigned SEI_USER_DATA_UNREGISTERED = 5;
constexpr std::size_t UUID_SIZE = sizeof SUITE_SEI_UUID;
constexpr uint8_t RBSP_STOP_BYTE = 0x80;

// H.264 7.3.2.3.1: payload type and size as runs of FF then the remainder.
void AppendSeiNumber(std::vector<uint8_t>& out, std::size_t value)
{
    // A byte below FF ends the number, so 300 becomes FF 2D and 255 becomes FF 00.
    for (; value >= 0xFF; value -= 0xFF)
        out.push_back(0xFF);
    out.push_back(static_cast<uint8_t>(value));
}

// Leaves `pos` just past the number. Fails if the data ends before a byte below FF closes the run.
bool ReadSeiNumber(const std::vector<uint8_t>& rbsp, std::size_t& pos, std::size_t& value)
{
    value = 0;
    while (pos < rbsp.size() && rbsp[pos] == 0xFF) {
        value += 0xFF;
        ++pos;
    }
    if (pos >= rbsp.size())
        return false;
    value += rbsp[pos++];
    return true;
}

std::vector<uint8_t> SeiNal(NalCodec codec, const std::vector<uint8_t>& record)
{
    std::vector<uint8_t> rbsp;
    if (codec == NalCodec::H264)
        rbsp = {0x06};
    else
        rbsp = {39 << 1, 0x01};  // prefix SEI, layer 0, temporal id 0
    AppendSeiNumber(rbsp, SEI_USER_DATA_UNREGISTERED);
    // Counts the UUID and the record but no escape bytes: a 3-byte fisheye record gives 19.
    AppendSeiNumber(rbsp, UUID_SIZE + record.size());
    rbsp.insert(rbsp.end(), SUITE_SEI_UUID, SUITE_SEI_UUID + UUID_SIZE);
    rbsp.insert(rbsp.end(), record.begin(), record.end());
    rbsp.push_back(RBSP_STOP_BYTE);
    // Escaping comes last, over the finished unit, because a record may hold byte runs that look
    // like a start code.
    return AddEmulationPrevention(rbsp.data(), rbsp.size());
}

}  // namespace

std::vector<std::vector<uint8_t>> BuildMetadataSei(NalCodec codec,
                                                   const RecordingMetadata& metadata)
{
    std::vector<std::vector<uint8_t>> nals;
    for (const auto& record : EncodeRecords(metadata))
        nals.push_back(SeiNal(codec, record));
    return nals;
}

std::vector<uint8_t> InsertMetadataSei(NalCodec codec, const uint8_t* unit, std::size_t size,
                                       const RecordingMetadata& metadata)
{
    const auto seis = BuildMetadataSei(codec, metadata);
    std::vector<uint8_t> out;
    bool inserted = false;
    for (const NalSpan& nal : SplitAnnexB(unit, size)) {
        // The size test must come before the header is read. `inserted` keeps the records from
        // being repeated before further slices.
        if (!inserted && nal.size >= NalHeaderSize(codec) && IsSliceNal(codec, nal.data)) {
            for (const auto& sei : seis)
                AppendAnnexB(out, sei.data(), sei.size());
            inserted = true;
        }
        AppendAnnexB(out, nal.data, nal.size);
    }
    // With no slice in the unit, the records go at its end rather than being dropped.
    if (!inserted) {
        for (const auto& sei : seis)
            AppendAnnexB(out, sei.data(), sei.size());
    }
    return out;
}

bool ReadMetadataSei(NalCodec codec, const uint8_t* nal, std::size_t size, RecordingMetadata& out)
{
    const std::size_t headerSize = NalHeaderSize(codec);
    if (nal == nullptr || size <= headerSize || !IsSeiNal(codec, nal))
        return false;
    // The sizes in the messages count unescaped bytes, so the escapes must go before parsing.
    const std::vector<uint8_t> rbsp = RemoveEmulationPrevention(nal, size);
    std::size_t pos = headerSize;
    // Messages follow one another until only the stop bit's byte is left.
    while (pos < rbsp.size() && !(pos + 1 == rbsp.size() && rbsp[pos] == RBSP_STOP_BYTE)) {
        std::size_t type = 0;
        std::size_t length = 0;
        // Both reads leave `pos` within the data, so the subtraction cannot wrap, as adding a huge
        // length to `pos` might.
        if (!ReadSeiNumber(rbsp, pos, type) || !ReadSeiNumber(rbsp, pos, length) ||
            length > rbsp.size() - pos)
            return false;
        const uint8_t* payload = rbsp.data() + pos;
        if (type == SEI_USER_DATA_UNREGISTERED && length >= UUID_SIZE &&
            std::equal(SUITE_SEI_UUID, SUITE_SEI_UUID + UUID_SIZE, payload) &&
            !DecodeRecord(payload + UUID_SIZE, length - UUID_SIZE, out))
            return false;
        pos += length;
    }
    return true;
}

bool ReadAccessUnitMetadata(NalCodec codec, const uint8_t* unit, std::size_t size,
                            RecordingMetadata& out)
{
    // Stays true for a unit without SEI, so true does not mean that metadata was found.
    bool wellFormed = true;
    for (const NalSpan& nal : SplitAnnexB(unit, size)) {
        // The call stands left of && so that later SEI units are still read after a bad one.
        if (nal.size > NalHeaderSize(codec) && IsSeiNal(codec, nal.data))
            wellFormed = ReadMetadataSei(codec, nal.data, nal.size, out) && wellFormed;
    }
    return wellFormed;
}

}  // namespace media
