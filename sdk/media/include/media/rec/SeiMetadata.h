// Our recording metadata in SEI "user data unregistered" messages (H.264 D.1.7, H.265 D.2.7)
// under the suite's own UUID, one record per message and NAL unit. Other SEI messages and other
// UUIDs are passed over. Pure functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/rec/RecordingMetadata.h"

namespace media {

// The suite's UUID that marks our user data.
extern const uint8_t SUITE_SEI_UUID[16];

// One escaped SEI NAL unit (no start code) per record present in `metadata`.
std::vector<std::vector<uint8_t>> BuildMetadataSei(NalCodec codec,
                                                   const RecordingMetadata& metadata);

// `unit` (Annex B) with the SEI NAL units of `metadata` placed in front of its first slice.
std::vector<uint8_t> InsertMetadataSei(NalCodec codec, const uint8_t* unit, std::size_t size,
                                       const RecordingMetadata& metadata);

// Adds the records of one escaped SEI NAL unit to `out`. False when the unit is not an SEI unit
// or its messages overrun it, or one of our records is cut short; records read before stay.
bool ReadMetadataSei(NalCodec codec, const uint8_t* nal, std::size_t size, RecordingMetadata& out);

// Adds the records of every SEI NAL unit of an Annex B access unit to `out`; false when any of
// them is malformed.
bool ReadAccessUnitMetadata(NalCodec codec, const uint8_t* unit, std::size_t size,
                            RecordingMetadata& out);

}  // namespace media
