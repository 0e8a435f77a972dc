// What our recordings carry in the video beyond the pictures: the recorder time at key frames,
// the recorder's watermark, the fisheye lens marking and the encryption descriptor. Plain values;
// SeiMetadata.h writes and reads them, docs/formats.md gives their bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace media {

// The coding a NAL unit belongs to.
enum class NalCodec { H264, H265 };

// The recorder's wall-clock time of a key frame.
struct RecorderTime {
    uint16_t year = 0;
    uint8_t month = 0;  // 1..12
    uint8_t day = 0;    // 1..31
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    uint16_t millisecond = 0;
};

// The watermark record as the player shows it (its first 21 bytes, little-endian).
struct WatermarkRecord {
    // Bits 31..26 year - 2000, 25..22 month, 21..17 day, 16..12 hour, 11..6 minute, 5..0 second;
    // 0 means no watermark.
    uint32_t packedTime = 0;
    uint32_t serialNumber = 0;
    uint8_t mac[6] = {};
    uint8_t deviceType = 0;
    uint8_t deviceInfo = 0;
    uint8_t channel = 0;
    uint8_t serialPrefixMarker = 0;  // 'X' when the serial number has a letter prefix
    uint8_t serialPrefix[3] = {};    // A-Z or a-z; ends at the first other byte
};
constexpr std::size_t WATERMARK_RECORD_SIZE = 21;

// The bytes of `record` in the player's layout, and back.
void EncodeWatermark(const WatermarkRecord& record, uint8_t out[WATERMARK_RECORD_SIZE]);
WatermarkRecord DecodeWatermark(const uint8_t bytes[WATERMARK_RECORD_SIZE]);

constexpr uint8_t ENCRYPTION_AES128_CTR = 1;  // AES-128-CTR over slice data
constexpr uint8_t KEY_DERIVATION_PBKDF2 = 1;  // PBKDF2-HMAC-SHA256

// Says that, and how, the slices of a recording are encrypted; readable without the key.
struct EncryptionDescriptor {
    uint8_t algorithm = ENCRYPTION_AES128_CTR;
    uint8_t keyDerivation = KEY_DERIVATION_PBKDF2;
    uint32_t iterations = 0;    // of the key derivation
    uint8_t salt[16] = {};      // of the key derivation, one per recording
    uint8_t nonce[8] = {};      // high half of every counter block, one per recording
    uint64_t counter = 0;       // low half: the block counter of the first slice that follows
    uint16_t clearBytes = 0;    // bytes after each slice's NAL header that stay in clear
    uint8_t keyCheck[16] = {};  // tells a wrong key before anything is decrypted
};

struct RecordingMetadata {
    std::optional<RecorderTime> recorderTime;
    std::optional<WatermarkRecord> watermark;
    bool fisheye = false;  // recorded through a fisheye lens
    std::optional<EncryptionDescriptor> encryption;
};

}  // namespace media
