// The callbacks registered on one port. Set from any thread; the play and index threads take a
// snapshot for each call, so a callback runs with the function and user value that were current.
#pragma once

#include <mutex>

#include "Kinetra.h"

namespace kinetra {

template <typename Fn>
struct CallbackSlot {
    Fn fn = nullptr;
    void* user = nullptr;
};

struct CallbackSet {
    CallbackSlot<KNTR4_DISPLAY_CB> display;
    CallbackSlot<KNTR4_DRAW_CB> draw[2];
    CallbackSlot<KNTR4_DEC_CB> decode;
    CallbackSlot<KNTR4_PORT_CB> fileEnd;
    CallbackSlot<KNTR4_PORT_CB> fileRef;
    CallbackSlot<KNTR4_WATERMARK_CB> watermark;
    CallbackSlot<KNTR4_ENCTYPE_CHANGE_CB> encTypeChange;
    CallbackSlot<KNTR4_ENCRYPT_CB> encrypt;
    CallbackSlot<KNTR4_ENCRYPT_TYPE_CB> encryptValue;
    CallbackSlot<KNTR4_RUNTIME_CB> runTime[2];  // KNTR4_RUNTIME_PLAY, KNTR4_RUNTIME_ENGINE
};

class PortCallbacks {
public:
    template <typename Fn>
    void Set(CallbackSlot<Fn> CallbackSet::*slot, Fn fn, void* user)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_set.*slot = {fn, user};
    }
    template <typename Fn>
    using SlotPair = CallbackSlot<Fn>[2];

    template <typename Fn>
    void SetAt(SlotPair<Fn> CallbackSet::*pair, int index, Fn fn, void* user)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        (m_set.*pair)[index] = CallbackSlot<Fn>{fn, user};
    }
    CallbackSet Snapshot() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_set;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_set = CallbackSet();
    }

private:
    mutable std::mutex m_mutex;
    CallbackSet m_set;
};

}  // namespace kinetra
