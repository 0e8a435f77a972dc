// Gives the heap's free memory back to the system a moment after play windows let go of their
// pictures (a stop, an end, a close): a grid of decoders leaves its heap arenas full of freed
// holes, which the heap keeps until asked. The return walks the whole heap, tens of milliseconds
// for a grid, so it runs on the play area's worker pool, never holding the GUI thread while other
// windows play. One per play area; GUI thread.
#pragma once

#include <QTimer>

class OpenerPool;

class FreedHeapReturn {
public:
    // Long enough for what a stop or an end still frees after it (pictures on their way to the
    // screen, the decoder a play thread drops at the end) and for the other windows of the same
    // command, so that a whole grid makes one return.
    static constexpr int kSettleMs = 200;

    // `pool` outlives this object and is stopped only after it.
    explicit FreedHeapReturn(OpenerPool& pool);

    // A window let go of its pictures: the return comes kSettleMs after the last such request.
    void Request();

private:
    QTimer m_timer;
};
