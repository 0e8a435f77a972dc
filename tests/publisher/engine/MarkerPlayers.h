// The players of the marker recordings: ffmpeg and GStreamer play a published stream and tell the
// times they gave its pictures and its sound, and where the markers began in each: a white
// picture and the start of a tone that the sources carry at the same instants.
#pragma once

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "EngineTestKit.h"

namespace enginetest {

// How long the players play unless told: the four-second recordings cross their loop twice.
constexpr double kMarkerPlaySeconds = 9;
// The longest GStreamer may take to play: its start (its plug-ins, the first playlist or
// description) alone takes seconds on a loaded machine.
constexpr int kGstreamerBound = 120;

// The presentation times each player gave the pictures and the sound, where the markers began in
// each, and its complaints.
struct Played {
    std::vector<double> video;
    std::vector<double> audio;
    std::vector<double> videoMarks;
    std::vector<double> audioMarks;
    std::string errors;
};

template <typename T>
bool Ready(const std::future<T>& result)
{
    return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Waits for a player while the task's queued reports are processed.
template <typename T>
T Await(std::future<T>& result)
{
    WaitUntil([&] { return Ready(result); }, std::chrono::seconds(120));
    return result.get();
}

// Hands each complete line of a command's growing output to `handle` once.
class NewLines {
public:
    template <typename Handle>
    void Read(const std::string& text, Handle handle)
    {
        for (std::size_t end = text.find('\n', m_read); end != std::string::npos;
             end = text.find('\n', m_read)) {
            handle(text.substr(m_read, end - m_read));
            m_read = end + 1;
        }
    }

private:
    std::size_t m_read = 0;
};

// Whether the point at `url` of publish type `publishType` answered a player (with its
// `ffmpegOptions`) within a minute: once its first pictures went out, a playlist once it lists
// segments.
bool WaitPlayable(int publishType, const std::string& ffmpegOptions, const std::string& url);

// Decodes the stream as a player does for `seconds`, measuring each picture's brightness and the
// sound's level in 10 ms steps.
Played PlayWithFfmpeg(const std::string& options, const std::string& url,
                      double seconds = kMarkerPlaySeconds);

// The elements that fetch and decode the stream at `uri`, ending in one named "d".
std::string GstreamerSource(const std::string& uri);

// `source`: the elements that fetch and decode the stream, ending in one named "d"; `sound`:
// whether the stream has sound. Plays until each kind has played `seconds`.
Played PlayWithGstreamer(const std::string& source, bool sound,
                         double seconds = kMarkerPlaySeconds);

}  // namespace enginetest
