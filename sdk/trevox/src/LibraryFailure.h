// What the media libraries or the system said when a step of a conversion failed: the step and
// their own error code, kept on the thread that saw it, so that the conversion can tell the
// failure by its real cause (a full disk, a container that refuses a packet, damaged data) and
// not by a guess from the step alone. The first failure since the last Take is kept: what fails
// after it (closing a file that could not be written) follows from it.
#pragma once

#include <cstdint>
#include <string>

namespace trevox {

enum class FailedStep {
    None,
    Read,    // reading the source
    Decode,  // decoding the source's pictures or sound
    Encode,  // encoding them for the target
    Mux,     // the target container refused what it was given
    Write,   // the output file could not be written
};

struct LibraryFailure {
    FailedStep step = FailedStep::None;
    int code = 0;  // an FFmpeg error code: AVERROR(errno) or one of its own
};

// Notes a failure of `step` with the library's code; a later one is dropped until Take.
void NoteLibraryFailure(FailedStep step, int code);
// Notes a failure of `step` with the system's errno.
void NoteSystemFailure(FailedStep step, int systemError);
// The failure noted on this thread since the last Take, which forgets it.
LibraryFailure TakeLibraryFailure();
// The failure noted on this thread since the last Take, kept.
LibraryFailure PeekLibraryFailure();

// The layer's TVX_ERR_ code of a failure: its step's, or `fallback` when nothing was noted.
uint32_t LayerCodeOf(const LibraryFailure& failure, uint32_t fallback);
// The layer's code of the failure noted on this thread, or `fallback` when none was noted.
uint32_t NotedLayerCode(uint32_t fallback);
// The library's own words for the failure ("No space left on device"); empty when none noted.
std::string CauseOf(const LibraryFailure& failure);

}  // namespace trevox
