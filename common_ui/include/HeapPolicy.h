// How the suite's programs keep their heap, decided once for the process by its main before any
// other thread starts. Libraries never set it: it is the program's choice. Tests of the playback
// layer set it too, so that they measure the heap the programs run with.
#pragma once

namespace pendula {

// Blocks of picture size and above come straight from the system and go back to it when freed.
void SetProgramHeapPolicy();

}  // namespace pendula
