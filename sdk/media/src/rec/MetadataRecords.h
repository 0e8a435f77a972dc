// One metadata record to and from its bytes: kind, version, then the kind's body (docs/formats.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/rec/RecordingMetadata.h"

namespace media {

// The record bytes of every record present in `metadata`, one vector each.
std::vector<std::vector<uint8_t>> EncodeRecords(const RecordingMetadata& metadata);

// Adds one record to `out`. Unknown kinds and versions are passed over (true); a known record
// cut short or holding impossible values is refused (false, `out` unchanged).
bool DecodeRecord(const uint8_t* data, std::size_t size, RecordingMetadata& out);

}  // namespace media
