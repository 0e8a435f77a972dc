// What a stop found on each play window, for a restart of that window to give back: a stop resets
// the window's overlays and rotation. GUI thread.
#pragma once

#include <vector>

class ReplayMemory {
public:
    // -1: nothing kept.
    struct Settings {
        int overlays = -1;
        int rotation = -1;
    };

    explicit ReplayMemory(int windows);

    void Keep(int index, Settings settings);
    // What was kept for window `index`, which is then forgotten.
    Settings Take(int index);
    void Forget(int index);

private:
    std::vector<Settings> m_kept;
};
