// The records of the C interface keep the field order of their 32-bit form with native pointers;
// these checks hold the x86-64 layout that hosts compile against.
#include <cstddef>

#include "Pelliton.h"

static_assert(offsetof(PelPublishInfo, formatType) == 0);
static_assert(offsetof(PelPublishInfo, headerLength) == 4);
static_assert(offsetof(PelPublishInfo, header) == 8);
static_assert(offsetof(PelPublishInfo, nameBufferLength) == 16);
static_assert(offsetof(PelPublishInfo, name) == 24);
static_assert(sizeof(PelPublishInfo) == 32);
