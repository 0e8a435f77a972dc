// Conversion of a millisecond stamp (since 1970, wall clock) into the recorder-time record.
#pragma once

#include <cstdint>

#include "Kinetra.h"

namespace pendula {

void StampToSystemTime(uint64_t stamp, KNTR4_SYSTEM_TIME* out);

}  // namespace pendula
