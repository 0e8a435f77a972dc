#include "vrt/RepeatedLines.h"

#include <utility>

namespace vrt {

RepeatedLines::RepeatedLines(Clock::duration interval, std::function<Clock::time_point()> now)
    : m_interval(interval), m_now(std::move(now))
{
}

RepeatedLines& RepeatedLines::Process()
{
    // Never destroyed: threads that outlive the static objects still write lines at exit.
    static RepeatedLines* const gate = new RepeatedLines();
    return *gate;
}

bool RepeatedLines::Pass(const std::string& key, long& heldBack)
{
    heldBack = 0;
    const Clock::time_point now = m_now();
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = m_entries.find(key);
    if (found == m_entries.end()) {
        if (m_entries.size() >= kMostKeys)
            m_entries.clear();
        found = m_entries.emplace(key, Entry{now, 0, 0}).first;
    }
    Entry& entry = found->second;
    if (now - entry.start >= m_interval) {
        // A new interval: the line says how many were held back in the last.
        heldBack = entry.heldBack;
        entry = Entry{now, 0, 0};
    }
    if (entry.written >= kBurst) {
        ++entry.heldBack;
        return false;
    }
    ++entry.written;
    return true;
}

std::string RepeatedLines::WithHeldBack(const std::string& line, long heldBack)
{
    if (heldBack <= 0)
        return line;
    const std::size_t end = line.find_last_not_of('\n') + 1;
    return line.substr(0, end) + " (" + std::to_string(heldBack) +
           " more like it not written since it last was)" + line.substr(end);
}

}  // namespace vrt
