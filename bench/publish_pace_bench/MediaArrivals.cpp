/*
 * Records when media reaches a player and turns the record into a speed. The constructor starts
 * one thread, which either polls an HLS playlist or runs ffprobe again and again and reads its
 * output; both paths append through Add. Speed may be called from another thread meanwhile, so
 * m_mutex guards the list. The destructor sets m_stop, interrupts a running ffprobe and joins the
 * thread.
 */
#include "MediaArrivals.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "RtspRequests.h"

namespace bench {

namespace {

// These must equal the publishType values that callers pass; any other value is read with ffprobe
// without the RTSP option.
constexpr int kHls = 1;
constexpr int kRtsp = 2;
constexpr auto kPlaylistPoll = std::chrono::milliseconds(50);
constexpr auto kPlayerRetry = std::chrono::milliseconds(200);
constexpr auto kPlayerStartBurst = std::chrono::seconds(1);

// The segments a playlist lists: its media sequence and each segment's length in seconds.
struct Listing {
    // Stays -1 when the text holds no sequence line, as with a failed request; PollPlaylist then
    // ignores the listing.
    long long firstSequence = -1;
    std::vector<double> lengths;
};

Listing ReadListing(const std::string& playlist)
{
    Listing listing;
    std::istringstream lines(playlist);
    std::string line;
    while (std::getline(lines, line)) {
        // The offsets 22 and 8 are the lengths of the two tags. atof stops at the comma, so
        // "#EXTINF:2.000," gives 2.0.
        if (line.rfind("#EXT-X-MEDIA-SEQUENCE:", 0) == 0)
            listing.firstSequence = std::atoll(line.c_str() + 22);
        else if (line.rfind("#EXTINF:", 0) == 0)
            listing.lengths.push_back(std::atof(line.c_str() + 8));
    }
    return listing;
}

}  // namespace

MediaArrivals::MediaArrivals(int publishType, const std::string& url)
{
    if (publishType == kHls) {
        m_thread = std::thread([this, url] { PollPlaylist(url); });
        return;
    }
    // Line-buffered, so that each packet's line leaves the player when it is read.
    const std::string command = std::string("stdbuf -oL ffprobe -v quiet ") +
                                (publishType == kRtsp ? "-rtsp_transport tcp " : "") +
                                "-select_streams v:0 -show_entries packet=pts_time -of csv=p=0 '" +
                                url + "'";
    m_thread = std::thread([this, command] {
        // The player asks again until the publish point plays; only the last one's times count.
        while (!m_stop) {
            {
                const std::lock_guard<std::mutex> guard(m_mutex);
                m_arrivals.clear();
            }
            ReadPlayer(command);
            std::this_thread::sleep_for(kPlayerRetry);
        }
    });
}

MediaArrivals::~MediaArrivals()
{
    // The flag is set before the pid is read, while ReadPlayer stores the pid before it reads the
    // flag. Whichever comes second sees the other, so a player that is just starting is not missed
    // and the join does not wait for it to end by itself.
    m_stop = true;
    const int pid = m_playerPid;
    if (pid > 0)
        kill(pid, SIGINT);
    m_thread.join();
}

void MediaArrivals::Add(double media)
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    m_arrivals.emplace_back(Clock::now(), media);
}

void MediaArrivals::ReadPlayer(const std::string& command)
{
    // The shell prints its own pid and is then replaced by the player through exec, which keeps
    // the pid. The first line read is therefore the process to signal.
    FILE* pipe = popen(("echo $$; exec " + command).c_str(), "r");
    if (pipe == nullptr)
        return;
    char line[256];
    if (std::fgets(line, sizeof line, pipe) != nullptr)
        m_playerPid = std::atoi(line);
    if (m_stop)
        kill(m_playerPid, SIGINT);
    double latest = 0;
    bool any = false;
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        char* end = nullptr;
        const double time = std::strtod(line, &end);
        // A packet the player could not time yet, or one shown before a later one.
        if (end == line || (any && time <= latest))
            continue;
        // Only times beyond the furthest one count: 0.04, 0.12, 0.08, 0.16 are recorded as 0.04,
        // 0.12, 0.16.
        latest = time;
        any = true;
        Add(time);
    }
    // Cleared before pclose reaps the process, because the system may give its number to another
    // one afterwards.
    m_playerPid = -1;
    pclose(pipe);
}

void MediaArrivals::PollPlaylist(const std::string& url)
{
    const std::size_t hostStart = url.find("://") + 3;
    const std::size_t colon = url.find(':', hostStart);
    const std::size_t path = url.find('/', colon);
    const std::string host = url.substr(hostStart, colon - hostStart);
    const int port = std::atoi(url.c_str() + colon + 1);
    const std::string request =
        "GET " + url.substr(path) + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
    long long nextSequence = -1;
    double media = 0;
    while (!m_stop) {
        const int fd = ConnectTcp(host, port);
        const Listing listing = fd < 0 ? Listing{} : ReadListing(RtspExchange(fd, request));
        if (fd >= 0)
            close(fd);
        // Counts each segment once by its sequence number. A first listing from 5 with three 2
        // second segments adds 2, 4 and 6 and sets nextSequence to 8; a later one from 6 skips 6
        // and 7 and adds 8 seconds for segment 8.
        for (std::size_t i = 0; listing.firstSequence >= 0 && i < listing.lengths.size(); ++i) {
            const long long sequence = listing.firstSequence + static_cast<long long>(i);
            if (sequence < nextSequence)
                continue;
            media += listing.lengths[i];
            nextSequence = sequence + 1;
            Add(media);
        }
        std::this_thread::sleep_for(kPlaylistPoll);
    }
}

double MediaArrivals::Speed(Clock::time_point from, Clock::time_point to)
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    const std::pair<Clock::time_point, double>* first = nullptr;
    const std::pair<Clock::time_point, double>* last = nullptr;
    // A player prints what it read while it probed the stream all at once: that is no pace.
    if (!m_arrivals.empty())
        from = std::max(from, m_arrivals.front().first + kPlayerStartBurst);
    for (const auto& arrival : m_arrivals) {
        if (arrival.first < from || arrival.first > to)
            continue;
        if (first == nullptr)
            first = &arrival;
        last = &arrival;
    }
    if (first == nullptr || first == last || last->first == first->first)
        return -1;
    // The first arrival is only the base: media 14 at wall second 16 and media 42 at wall second
    // 44 give 28 / 28 = 1.0.
    return (last->second - first->second) /
           std::chrono::duration<double>(last->first - first->first).count();
}

}  // namespace bench
