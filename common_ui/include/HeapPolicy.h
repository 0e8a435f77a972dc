// How the suite's programs keep their heap, decided once for the process by its main before any
// other thread starts. Libraries never set it: it is the program's choice. Tests of the playback
// layer set it too, so that they measure the heap the programs run with.
#pragma once

namespace pendula {

// Blocks of picture size and above come straight from the system and go back to it when freed.
void SetProgramHeapPolicy();

// Gives the free memory inside the heap back to the system: the pages of freed blocks that the
// heap keeps between blocks still in use, which it never returns by itself. Takes a few
// milliseconds with a large heap; any thread.
void ReturnFreeHeap();

}  // namespace pendula
