// Keeps a log from growing with a fault that repeats: a line is written the first few times
// (lines of one kind at start-up, one for each server or thread), then at most once an interval,
// with the count of those held back since. Lines are told apart
// by their key, the format they are printed from (for FFmpeg's lines, with the context that
// prints them), so the same complaint with other numbers (a time stamp, a connection) counts as a
// repeat. Every writer of the suite's logs (the server's
// lines, the plug-ins' logging, FFmpeg's lines) passes its lines through the process's one gate.
// Thread-safe.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vrt {

class RepeatedLines {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kInterval{60};
    // Lines of one key written in an interval before the rest are held back.
    static constexpr long kBurst = 4;
    // Past this many keys the oldest counts are dropped: a key made from changing text cannot
    // hold memory without bound.
    static constexpr std::size_t kMostKeys = 4096;

    explicit RepeatedLines(Clock::duration interval = kInterval,
                           std::function<Clock::time_point()> now = Clock::now);

    // The gate every writer of this process uses.
    static RepeatedLines& Process();

    // Whether the line of `key` is written now; when it is, `heldBack` gets how many lines of
    // that key were not written since it last was (to be said with it).
    bool Pass(const std::string& key, long& heldBack);
    // The line with the count held back said at its end (before its line end, if any); the
    // line as it is when none was.
    static std::string WithHeldBack(const std::string& line, long heldBack);

private:
    struct Entry {
        Clock::time_point start;  // of the interval
        long written = 0;         // in the interval
        long heldBack = 0;
    };

    Clock::duration m_interval;
    std::function<Clock::time_point()> m_now;
    std::mutex m_lock;
    std::unordered_map<std::string, Entry> m_entries;
};

}  // namespace vrt
