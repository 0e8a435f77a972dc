// The media probe's entry points: what a file or a buffer in memory holds, as the media header's
// system format and codec codes. Each entry runs the detectors (Detectors.h) in a fixed order and
// the first that recognises its format wins.
// Not reentrant: the probe buffer is shared, so callers run one probe at a time (DetectLocalFile
// serialises its own probes).
#pragma once

#include <cstddef>
#include <cstdint>

#include "probe/ProbeRecords.h"

namespace mediaprobe {

constexpr std::size_t PROBE_BUFFER_SIZE = 0x200000;
// What the file detectors read of a file's start, and so the least buffer they accept.
constexpr std::size_t PROBE_READ_SIZE = 0x100000;

// The process-wide 2 MiB work buffer, made before main and kept for the whole run.
uint8_t* GetProbeBuffer();

// Answers 0 recognised, 1 not recognised, 0x80000001 a missing argument (path, result, buffer or
// a zero size), 0x80000002 the file cannot be opened. Without a detail record only MP4, the
// recorders' formats, MPEG-2 and AVI can be recognised: JPEG, MP3 and ASF report in the detail.
uint32_t ProbeFile(const char* path, ProbeResult* result, uint8_t* buffer, std::size_t bufferSize);
uint32_t ProbeFileEx(const char* path, ProbeResult* result, uint8_t* buffer, std::size_t bufferSize,
                     MediaDetail* detail);
// Answers 0 recognised, 1 not recognised, 0x80000001 missing data, length or result.
uint32_t ProbeBuffer(const uint8_t* data, std::size_t length, ProbeResult* result);
uint32_t ProbeBufferEx(const uint8_t* data, std::size_t length, ProbeResult* result,
                       MediaDetail* detail);
// Probe and complete `detail` from the short answer where the detector left it to that.
uint32_t ProbeFileDetail(const char* path, MediaDetail* detail, uint8_t* buffer,
                         std::size_t bufferSize);
// 1 without a detail record.
uint32_t ProbeBufferDetail(const uint8_t* data, std::size_t length, MediaDetail* detail);

}  // namespace mediaprobe
