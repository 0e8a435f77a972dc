// Where the frame's and the message box's captions come from. A program that keeps its texts in
// tables of its own hands its look-up here at start-up; without one the suite's language files
// answer. GUI thread.
#pragma once

#include <QString>

namespace pendula {

// The text of a caption key; `english` when the program has none for it.
using FrameTextLookup = QString (*)(const char* key, const char* english);

// Null restores the suite's own language files.
void SetFrameTextLookup(FrameTextLookup lookup);

}  // namespace pendula
