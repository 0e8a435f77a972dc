// The sliding playlist of one HLS session: the last three closed segments, oldest first, rendered
// as a media playlist on each request, live until the stream ends. Its target duration never
// falls once a client has seen it, so reloads stay consistent. Any thread; the playlist mutex
// guards every member.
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
    // The configured segment length in seconds. Until the playlist is first rendered it is the
    // target duration; afterwards it can only raise it.
    void SetTargetDuration(int seconds);
    // An ended playlist carries the end tag; a stream that starts again is live once more.
    void SetEnded(bool ended);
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
    int m_targetDuration = 0;
    // The longest segment so far, rounded to the nearest second.
    long m_longestSegment = 0;
    bool m_announced = false;
    bool m_ended = false;
    std::array<PlaylistEntry, kEntries> m_entries;  // oldest first
};

}  // namespace pelliton
