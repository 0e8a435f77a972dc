/*
 * Turns recording metadata into small versioned byte records and back. A record opens with a kind
 * byte and a version byte, and the numbers in its body are little-endian whatever the host's
 * order. EncodeRecords makes a separate record for each item present. DecodeRecord reads one
 * record and sets only the matching field, so repeated calls gather a full set and a later record
 * of the same kind replaces an earlier one.
 */
#include "rec/MetadataRecords.h"

#include <cstring>
#include <utility>

namespace media {
namespace {

constexpr uint8_t RECORD_VERSION = 1;
constexpr uint8_t KIND_RECORDER_TIME = 1;
constexpr uint8_t KIND_WATERMARK = 2;
constexpr uint8_t KIND_FISHEYE = 3;
constexpr uint8_t KIND_ENCRYPTION = 4;
// Body sizes leave out the kind and version bytes. Here: 2 for the year, 5 single bytes and 2 for
// the milliseconds.
constexpr std::size_t RECORDER_TIME_SIZE = 9;
constexpr std::size_t FISHEYE_SIZE = 1;
// 1 + 1 + 4 + 16 + 8 + 8 + 2 + 16, in the order EncodeEncryption writes the fields.
constexpr std::size_t ENCRYPTION_SIZE = 56;

// Builds one record; the constructor puts in the kind and version, so a body cannot be started
// without them.
class ByteWriter {
public:
    explicit ByteWriter(uint8_t kind) : m_bytes{kind, RECORD_VERSION} {}
    void U8(uint8_t v) { m_bytes.push_back(v); }
    // Appends the low `bytes` bytes of `v`, lowest first: 0x1234 in 2 bytes becomes 34 12.
    void Le(uint64_t v, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void Bytes(const uint8_t* p, std::size_t n) { m_bytes.insert(m_bytes.end(), p, p + n); }
    // Moves the bytes out, so this is the last call on a writer.
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

// Goes from the last byte to the first, so each shift makes room for a lower one: 34 12 gives
// 0x12, then 0x1234.
uint64_t Le(const uint8_t* p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

std::vector<uint8_t> EncodeTime(const RecorderTime& t)
{
    ByteWriter w(KIND_RECORDER_TIME);
    w.Le(t.year, 2);
    w.U8(t.month);
    w.U8(t.day);
    w.U8(t.hour);
    w.U8(t.minute);
    w.U8(t.second);
    w.Le(t.millisecond, 2);
    return w.Take();
}

std::vector<uint8_t> EncodeEncryption(const EncryptionDescriptor& d)
{
    ByteWriter w(KIND_ENCRYPTION);
    w.U8(d.algorithm);
    w.U8(d.keyDerivation);
    w.Le(d.iterations, 4);
    w.Bytes(d.salt, sizeof d.salt);
    w.Bytes(d.nonce, sizeof d.nonce);
    w.Le(d.counter, 8);
    w.Le(d.clearBytes, 2);
    w.Bytes(d.keyCheck, sizeof d.keyCheck);
    return w.Take();
}

// Needs RECORDER_TIME_SIZE readable bytes, which DecodeRecord checks. `t` is filled before its
// ranges are tested, so the caller passes a local and copies it only on success. The day is tested
// against 31 whatever the month.
bool DecodeTime(const uint8_t* p, RecorderTime& t)
{
    t.year = static_cast<uint16_t>(Le(p, 2));
    t.month = p[2];
    t.day = p[3];
    t.hour = p[4];
    t.minute = p[5];
    t.second = p[6];
    t.millisecond = static_cast<uint16_t>(Le(p + 7, 2));
    return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour < 24 &&
           t.minute < 60 && t.second < 60 && t.millisecond < 1000;
}

// The offsets mirror the write order in EncodeEncryption; a field added or resized there must move
// here too, along with ENCRYPTION_SIZE.
EncryptionDescriptor DecodeEncryption(const uint8_t* p)
{
    EncryptionDescriptor d;
    d.algorithm = p[0];
    d.keyDerivation = p[1];
    d.iterations = static_cast<uint32_t>(Le(p + 2, 4));
    std::memcpy(d.salt, p + 6, sizeof d.salt);
    std::memcpy(d.nonce, p + 22, sizeof d.nonce);
    d.counter = Le(p + 30, 8);
    d.clearBytes = static_cast<uint16_t>(Le(p + 38, 2));
    std::memcpy(d.keyCheck, p + 40, sizeof d.keyCheck);
    return d;
}

}  // namespace

// Places each field at a fixed offset instead of copying the struct, whose padding and byte order
// could differ between builds. DecodeWatermark reads the same offsets.
void EncodeWatermark(const WatermarkRecord& r, uint8_t out[WATERMARK_RECORD_SIZE])
{
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<uint8_t>(r.packedTime >> (8 * i));
        out[4 + i] = static_cast<uint8_t>(r.serialNumber >> (8 * i));
    }
    std::memcpy(out + 8, r.mac, sizeof r.mac);
    out[14] = r.deviceType;
    out[15] = r.deviceInfo;
    out[16] = r.channel;
    out[17] = r.serialPrefixMarker;
    std::memcpy(out + 18, r.serialPrefix, sizeof r.serialPrefix);
}

WatermarkRecord DecodeWatermark(const uint8_t bytes[WATERMARK_RECORD_SIZE])
{
    WatermarkRecord r;
    r.packedTime = static_cast<uint32_t>(Le(bytes, 4));
    r.serialNumber = static_cast<uint32_t>(Le(bytes + 4, 4));
    std::memcpy(r.mac, bytes + 8, sizeof r.mac);
    r.deviceType = bytes[14];
    r.deviceInfo = bytes[15];
    r.channel = bytes[16];
    r.serialPrefixMarker = bytes[17];
    std::memcpy(r.serialPrefix, bytes + 18, sizeof r.serialPrefix);
    return r;
}

// Metadata with nothing set gives an empty list.
std::vector<std::vector<uint8_t>> EncodeRecords(const RecordingMetadata& metadata)
{
    std::vector<std::vector<uint8_t>> records;
    if (metadata.recorderTime)
        records.push_back(EncodeTime(*metadata.recorderTime));
    if (metadata.watermark) {
        uint8_t bytes[WATERMARK_RECORD_SIZE];
        EncodeWatermark(*metadata.watermark, bytes);
        ByteWriter w(KIND_WATERMARK);
        w.Bytes(bytes, sizeof bytes);
        records.push_back(w.Take());
    }
    if (metadata.fisheye) {
        ByteWriter w(KIND_FISHEYE);
        w.U8(1);
        records.push_back(w.Take());
    }
    if (metadata.encryption)
        records.push_back(EncodeEncryption(*metadata.encryption));
    return records;
}

bool DecodeRecord(const uint8_t* data, std::size_t size, RecordingMetadata& out)
{
    if (size < 2)
        return false;
    if (data[1] != RECORD_VERSION)
        return true;  // a later version of the record: not ours to read
    const uint8_t* body = data + 2;
    const std::size_t bodySize = size - 2;
    switch (data[0]) {
        case KIND_RECORDER_TIME: {
            RecorderTime time;
            // A body that is too short is refused, while extra bytes after the known fields are
            // ignored. A time record is 11 bytes in all; with 10, bodySize is 8 and it fails.
            if (bodySize < RECORDER_TIME_SIZE || !DecodeTime(body, time))
                return false;
            out.recorderTime = time;
            return true;
        }
        case KIND_WATERMARK:
            if (bodySize < WATERMARK_RECORD_SIZE)
                return false;
            out.watermark = DecodeWatermark(body);
            return true;
        case KIND_FISHEYE:
            if (bodySize < FISHEYE_SIZE)
                return false;
            // Any value other than 1 clears the flag.
            out.fisheye = body[0] == 1;
            return true;
        case KIND_ENCRYPTION:
            if (bodySize < ENCRYPTION_SIZE)
                return false;
            out.encryption = DecodeEncryption(body);
            return true;
        default:
            return true;
    }
}

}  // namespace media
