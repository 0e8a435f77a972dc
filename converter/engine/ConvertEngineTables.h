// The fixed tables behind ConvertEngine: target indices to names, extensions and layer codes,
// layer codes to source names and indices, and the rows of the two support matrices.
#pragma once

#include <cstdint>

#include "ConvertTaskRecords.h"

namespace engine_tables {

// A target setter leaves the previous code where a table says this.
constexpr int32_t KEEP_CODE = INT32_MIN;
constexpr int32_t NO_INDEX = -1;

struct TargetEntry {
    const char* name;
    const char* extension;  // formats only
    int32_t code;
};

// Null for an index outside the table.
const TargetEntry* TargetFormat(int index);
const TargetEntry* TargetVideo(int index);
const TargetEntry* TargetAudio(int index);

struct SourceEntry {
    int32_t code;
    const char* name;
    int32_t index;  // NO_INDEX: named, but not one of the converter's
};

// Null for a code the converter does not know.
const SourceEntry* SourceFormat(int32_t code);
const SourceEntry* SourceVideo(int32_t code);
const SourceEntry* SourceAudio(int32_t code);

// One row of a support matrix: a format with the video and audio indices it takes, each list
// ended by -1; every listed video goes with every listed audio.
struct SupportRow {
    int32_t format;
    const int32_t* videos;
    const int32_t* audios;
};

extern const SupportRow kSourceRows[];
extern const int kSourceRowCount;
extern const SupportRow kTargetRows[];
extern const int kTargetRowCount;

}  // namespace engine_tables
