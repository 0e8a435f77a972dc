// The detectors behind the probe's entry points, one per format. Each answers 0 when the data is
// in its format and fills the codes it found; any other answer lets the entry try the next one.
// Files come open for reading, positioned at their start; buffers are read only within `length`.
// A detail record, where one is taken, may be null.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "probe/ProbeRecords.h"

namespace mediaprobe {

// Opens `path` (UTF-8, as every path of the suite) for reading; null when it cannot be opened or
// is not a regular file.
std::FILE* OpenFileUtf8(const char* path);

// ISO base media (MP4, MOV).
uint32_t DetectMp4File(std::FILE* file, ProbeResult* result, MediaDetail* detail);
uint32_t DetectMp4Buffer(const uint8_t* data, std::size_t length, ProbeResult* result);

// The recorders' own stream: a media header or an older 40-byte header followed by the block
// stream, or the block stream alone.
uint32_t DetectNativeBuffer(const uint8_t* data, std::size_t length, ProbeResult* result,
                            MediaDetail* detail);
uint32_t DetectNativeFile(std::FILE* file, ProbeResult* result, uint8_t* buffer,
                          std::size_t bufferSize, MediaDetail* detail);

// MPEG-2 transport and program streams. In memory the transport stream is tried first, in a file
// the program stream.
uint32_t DetectTransportStream(const uint8_t* data, std::size_t length, ProbeResult* result,
                               MediaDetail* detail);
uint32_t DetectProgramStream(const uint8_t* data, std::size_t length, ProbeResult* result,
                             MediaDetail* detail);
uint32_t DetectMpeg2Buffer(const uint8_t* data, std::size_t length, ProbeResult* result,
                           MediaDetail* detail);
uint32_t DetectMpeg2File(std::FILE* file, ProbeResult* result, uint8_t* buffer,
                         std::size_t bufferSize, MediaDetail* detail);

// Bare RTP packets, optionally after a media header.
uint32_t DetectRtpBuffer(const uint8_t* data, std::size_t length, ProbeResult* result);

// RIFF AVI.
uint32_t DetectAviBuffer(const uint8_t* data, std::size_t length, ProbeResult* result,
                         MediaDetail* detail);
uint32_t DetectAviFile(std::FILE* file, ProbeResult* result, uint8_t* buffer,
                       std::size_t bufferSize, MediaDetail* detail);

// These three report through the detail record alone and refuse to run without one.
uint32_t DetectAsfFile(std::FILE* file, MediaDetail* detail);
uint32_t DetectMp3File(std::FILE* file, MediaDetail* detail, uint8_t* buffer,
                       std::size_t bufferSize);
uint32_t DetectJpegFile(std::FILE* file, MediaDetail* detail, uint8_t* buffer,
                        std::size_t bufferSize);

}  // namespace mediaprobe
