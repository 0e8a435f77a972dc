// Reads the program stream map (ISO/IEC 13818-1 2.5.4) that names every elementary stream of a
// program stream by its stream type. The layers take each stream's codec from here, since a
// general demuxer takes the audio ids of G.711 and G.726 streams for MPEG audio.
// Pure functions over caller-owned bytes, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace media {

struct ProgramStreamMapEntry {
    uint8_t streamType;  // see StreamTypes.h for the codec it stands for
    uint8_t streamId;    // the PES stream id (0xE0.. video, 0xC0.. audio)
};

struct ProgramStreamMap {
    uint8_t version = 0;
    std::vector<ProgramStreamMapEntry> entries;
};

// Reads the map packet that starts at `data` (00 00 01 BC). False when it is cut off or its
// lengths disagree; `out` is then untouched. The CRC is not checked: recorders write it wrong.
bool ReadProgramStreamMap(const uint8_t* data, std::size_t size, ProgramStreamMap& out);

// Walks the packets of a program stream from `data` on and reads the first map found.
bool FindProgramStreamMap(const uint8_t* data, std::size_t size, ProgramStreamMap& out);

}  // namespace media
