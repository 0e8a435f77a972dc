// The watermark record the playback layer reports for a file: 64 bytes, little-endian, zero when
// the file has no watermark or after a stop.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct WatermarkInfo {
    uint32_t dwPackedTime;  // bits 31..26 year - 2000, 25..22 month, 21..17 day, 16..12 hour,
                            // 11..6 minute, 5..0 second; 0: no watermark
    uint32_t dwDeviceSN;
    uint8_t byMac[6];
    uint8_t byDeviceType;
    uint8_t byDeviceInfo;
    uint8_t byChannel;
    uint8_t bySNPrefixMarker;  // 'X' when the serial number has a letter prefix
    uint8_t bySNPrefix[3];
    uint8_t byReserved[43];
};
#pragma pack(pop)

static_assert(sizeof(WatermarkInfo) == 64, "the watermark record is 64 bytes");
static_assert(offsetof(WatermarkInfo, byChannel) == 16);
