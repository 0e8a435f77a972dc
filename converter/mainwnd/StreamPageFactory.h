// The wizard's device-stream page: the real device page, checked and read through the slot.
#pragma once

#include "StreamPageSlot.h"

// A built device page; an empty slot when the page cannot be initialised.
StreamPageSlot MakeStreamPage();
