#include "proto/LivePlaylist.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pelliton {

void LivePlaylist::SetAllowCache(uint16_t allowCache)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_allowCache = allowCache;
}

void LivePlaylist::AddSegment(int number, uint32_t durationMs, const std::string& name,
                              bool discontinuity)
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::rotate(m_entries.begin(), m_entries.begin() + 1, m_entries.end());
    PlaylistEntry& entry = m_entries.back();
    entry = PlaylistEntry{true, number, durationMs / 1000.0, discontinuity, name};
    // The media sequence is the number of the first listed segment.
    for (const PlaylistEntry& listed : m_entries) {
        if (listed.used) {
            m_mediaSequence = listed.number;
            break;
        }
    }
}

std::string LivePlaylist::Render()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // RFC 8216 4.3.3.1: every EXTINF rounded to the nearest integer is at most the target.
    long target = 0;
    for (const PlaylistEntry& entry : m_entries)
        if (entry.used)
            target = std::max(target, std::lround(std::ceil(entry.duration)));
    char line[600];
    std::string text = "#EXTM3U\r\n#EXT-X-VERSION:3\r\n";
    if (m_allowCache == 0)
        text += "#EXT-X-ALLOW-CACHE:NO\r\n";
    snprintf(line, sizeof line, "#EXT-X-MEDIA-SEQUENCE:%d\r\n#EXT-X-TARGETDURATION:%ld\r\n",
             m_mediaSequence, target);
    text += line;
    for (const PlaylistEntry& entry : m_entries) {
        if (!entry.used)
            continue;
        if (entry.discontinuity)
            text += "#EXT-X-DISCONTINUITY\r\n";
        snprintf(line, sizeof line, "#EXTINF:%.3f,\r\n", entry.duration);
        text += line + entry.name + "\r\n";
    }
    return text;
}

}  // namespace pelliton
