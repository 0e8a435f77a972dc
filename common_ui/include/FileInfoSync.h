// The recorder-time range of one recording, as synchronized playback and the play list use it.
#pragma once

#include <cstddef>

#include "Kinetra.h"

struct FILE_INFO_SYNC {
    KNTR4_SYSTEM_TIME stBeginTime;
    KNTR4_SYSTEM_TIME stEndTime;
};

static_assert(sizeof(FILE_INFO_SYNC) == 56, "two recorder times of 28 bytes");
static_assert(offsetof(FILE_INFO_SYNC, stEndTime) == 28);
