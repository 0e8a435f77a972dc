// When the media of one publish point reached a player, as (wall time, media seconds) pairs: over
// RTSP and RTMP each video packet that an ffprobe player reads, over HLS each segment at the
// moment the playlist first lists it (its media time is the sum of the segment lengths up to it,
// so a player's burst of listed segments does not count as speed). One reading thread, stopped
// with the object.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace bench {

class MediaArrivals {
public:
    using Clock = std::chrono::steady_clock;

    // publishType: 1 HLS, 2 RTSP, 8 RTMP; `url` the publish point's.
    MediaArrivals(int publishType, const std::string& url);
    ~MediaArrivals();
    MediaArrivals(const MediaArrivals&) = delete;
    MediaArrivals& operator=(const MediaArrivals&) = delete;

    // Media seconds per wall second between the first arrival at or after `from` and the last at
    // or before `to`, leaving out the player's first second; -1 when fewer than two arrivals lie
    // between.
    double Speed(Clock::time_point from, Clock::time_point to);

private:
    void ReadPlayer(const std::string& command);
    void PollPlaylist(const std::string& url);
    void Add(double media);

    std::mutex m_mutex;
    std::vector<std::pair<Clock::time_point, double>> m_arrivals;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_playerPid{-1};
    std::thread m_thread;
};

}  // namespace bench
