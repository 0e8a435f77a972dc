// Bounded reads of an open file for the file detectors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace mediaprobe {

// Reads exactly `count` bytes: 0; 0x80000001 without file or buffer; 0x80000002 on a short read.
uint32_t ReadExact(std::FILE* file, void* out, std::size_t count);
// Moves `offset` bytes on from the current position: 0, or 0x80000002 when the seek fails.
uint32_t SeekRelative(std::FILE* file, int64_t offset);
// Moves `count` bytes forward: 0, or 0x80000002 when the seek fails or would pass the file end.
uint32_t SkipForward(std::FILE* file, uint64_t count);
// Moves to `offset` from the start: 0, or 0x80000002.
uint32_t SeekTo(std::FILE* file, uint64_t offset);
// The file's size in bytes, -1 when it cannot be told. Keeps the position.
int64_t FileSize(std::FILE* file);
// Reads up to `count` bytes from the start of the file; returns how many were read.
std::size_t ReadFromStart(std::FILE* file, uint8_t* out, std::size_t count);
// Reads the file's first mebibyte into `buffer` for a detector that needs at least `least` bytes:
// 0; 0x80000001 without file or with a buffer below a mebibyte; 0x80000002 when fewer were read.
uint32_t ReadProbeStart(std::FILE* file, uint8_t* buffer, std::size_t bufferSize, std::size_t least,
                        std::size_t& length);

}  // namespace mediaprobe
