// The sliding playlist of one HLS session: the last three closed segments, oldest first, rendered
// as a live media playlist on each request. Any thread; the playlist mutex guards every member.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

namespace pelliton {

class LivePlaylist {
public:
    static constexpr int kEntries = 3;

    // Nonzero leaves the ALLOW-CACHE line out; 0 writes "ALLOW-CACHE:NO".
    void SetAllowCache(uint16_t allowCache);
    // Adds a closed segment; `discontinuity` marks a break in the time line before it.
    void AddSegment(int number, uint32_t durationMs, const std::string& name, bool discontinuity);
    std::string Render();

private:
    struct PlaylistEntry {
        bool used = false;
        int number = 0;
        double duration = 0;
        bool discontinuity = false;
        std::string name;
    };

    std::mutex m_lock;
    uint16_t m_allowCache = 1;
    int m_mediaSequence = 0;
    std::array<PlaylistEntry, kEntries> m_entries;  // oldest first
};

}  // namespace pelliton
