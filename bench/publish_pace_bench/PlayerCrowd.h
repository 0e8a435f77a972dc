// The load: ffmpeg players of one RTSP URL over UDP, each copying the video to nowhere (the
// server's work is the same whether a player decodes or not). Stopped with the object.
#pragma once

#include <string>
#include <vector>

namespace bench {

class PlayerCrowd {
public:
    PlayerCrowd(const std::string& url, int players);
    ~PlayerCrowd();
    PlayerCrowd(const PlayerCrowd&) = delete;
    PlayerCrowd& operator=(const PlayerCrowd&) = delete;

    // How many players started.
    int Started() const { return static_cast<int>(m_pids.size()); }
    // How many are still playing (a player whose stream failed has ended).
    int Playing();

private:
    std::vector<int> m_pids;
};

}  // namespace bench
