// The output formats the main window offers in its format list, and the codec and audio settings
// a task takes when the user picks one of them there.
#pragma once

#include "ConvertTaskRecords.h"

namespace output_formats {

inline constexpr int kCount = 8;

// The list's names, in the engine's format order.
const char* Name(int format);
// {format, video codec, audio codec, sample rate, audio bit rate}, or null outside the list.
const int* AudioDefaults(int format);
// Gives `para` the format and the codec and audio settings of `format` (inside the list).
void ApplyPreset(MEDIA_PARA* para, int format);

}  // namespace output_formats
