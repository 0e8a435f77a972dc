// Gives the heap's free memory back to the system a moment after play windows let go of their
// pictures (a stop, an end, a close): a grid of decoders leaves its heap arenas full of freed
// holes, which the heap keeps until asked. One per play area; GUI thread.
#pragma once

#include <QTimer>

class FreedHeapReturn {
public:
    // Long enough for what a stop or an end still frees after it (pictures on their way to the
    // screen, the decoder a play thread drops at the end) and for the other windows of the same
    // command, so that a whole grid makes one return.
    static constexpr int kSettleMs = 200;

    FreedHeapReturn();

    // A window let go of its pictures: the return comes kSettleMs after the last such request.
    void Request();

private:
    QTimer m_timer;
};
