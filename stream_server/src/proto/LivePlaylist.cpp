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

void LivePlaylist::SetTargetDuration(int seconds)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_targetDuration = m_announced ? std::max(m_targetDuration, seconds) : seconds;
}

void LivePlaylist::SetEnded(bool ended)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_ended = ended;
}

void LivePlaylist::AddSegment(int number, uint32_t durationMs, const std::string& name,
                              bool discontinuity)
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::rotate(m_entries.begin(), m_entries.begin() + 1, m_entries.end());
    PlaylistEntry& entry = m_entries.back();
    entry = PlaylistEntry{true, number, durationMs / 1000.0, discontinuity, name};
    m_longestSegment = std::max(m_longestSegment, std::lround(entry.duration));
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
    // RFC 8216: every EXTINF rounded to the nearest integer is at most the target, and the
    // target does not change between reloads (it grows only past a segment longer than it).
    m_targetDuration = static_cast<int>(std::max<long>(m_targetDuration, m_longestSegment));
    m_announced = true;
    char line[600];
    std::string text = "#EXTM3U\r\n#EXT-X-VERSION:3\r\n";
    if (m_allowCache == 0)
        text += "#EXT-X-ALLOW-CACHE:NO\r\n";
    snprintf(line, sizeof line, "#EXT-X-MEDIA-SEQUENCE:%d\r\n#EXT-X-TARGETDURATION:%d\r\n",
             m_mediaSequence, m_targetDuration);
    text += line;
    for (const PlaylistEntry& entry : m_entries) {
        if (!entry.used)
            continue;
        if (entry.discontinuity)
            text += "#EXT-X-DISCONTINUITY\r\n";
        snprintf(line, sizeof line, "#EXTINF:%.3f,\r\n", entry.duration);
        text += line + entry.name + "\r\n";
    }
    if (m_ended)
        text += "#EXT-X-ENDLIST\r\n";
    return text;
}

}  // namespace pelliton
