// Drives the publisher's engine and task threads as the main window does, on 127.0.0.1 with the
// real server, transform and stream client: a Qt application for the queued reports, free ports,
// a recorder of a task's reports, and ffmpeg as the player that pulls what was published.
#pragma once

#include <QObject>

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "RtspTestClient.h"
#include "TestHttpServer.h"
#include "engine/CThread.h"
#include "probe/TaskHelpers.h"

namespace enginetest {

// The application the queued signals need; made once per process.
void EnsureApp();
// Points the server at free ports, picked once per process; every suite calls it first.
void UseFreePorts();
// Processes events until pred holds, up to `bound`.
bool WaitUntil(const std::function<bool()>& pred,
               std::chrono::seconds bound = std::chrono::seconds(60));

// The URL a player on this machine uses for a publish point.
std::string PullUrl(int publishType, int sourceType, const std::string& streamName);

// The body of a plain HTTP GET of `url` on 127.0.0.1, or empty.
std::string HttpBody(const std::string& url);

// An Xvfb server on a display it picks itself, for the desktop's capture; stopped with the object.
// Spawned without Qt's process class, whose child shares the parent's memory in a way that the
// race detector cannot follow.
class XvfbDisplay {
public:
    explicit XvfbDisplay(const std::string& screenSize);
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // ":<n>", or empty when the server did not start.
    const std::string& Name() const { return m_name; }
    // Ends the server and waits for it: the display is gone.
    void Stop();

private:
    pid_t m_pid = -1;
    std::string m_name;
};

// A server on 127.0.0.1 that takes connections and never answers: a source that stalls.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    int Port() const { return m_port; }
    std::string Url(const std::string& scheme, const std::string& path) const;
    // Takes the connections waiting now and keeps them open; how many it holds.
    int Accepted();

private:
    int m_fd = -1;
    int m_port = 0;
    std::vector<int> m_connections;
};

// A camera's HTTP stream: serves one transport-stream file at `path` on 127.0.0.1 at the pace of
// its `seconds` of media, from the start for each request, so a player's stream ends with it.
class PacedTsServer {
public:
    // With `leadOver`, the file's first `leadBytes` come again, at the same pace, until it holds
    // at their end: the later part waits for its player.
    PacedTsServer(const std::string& file, double seconds, const std::string& path = "/cam.ts",
                  std::size_t leadBytes = 0, std::function<bool()> leadOver = nullptr);

    std::string Url() const { return m_server->Url(m_path); }
    // The peer disappears; a new object on another port stands for its return.
    void Stop() { m_server->Stop(); }

private:
    std::string m_path;
    std::unique_ptr<testhttp::TestHttpServer> m_server;
};

// The length (s) of an HLS playlist: the sum of its segments' durations.
double PlaylistLength(const std::string& playlist);

// A camera's live HLS stream: serves the segments of a finished playlist in `folder` on 127.0.0.1
// as a live playlist that lists the first `listed` at once, one more each `segmentSeconds`, and
// then the end mark. With `passes` above 1, its first `perPass` segments come that many times over,
// each pass after a discontinuity, as from an encoder that restarts with its clock at the start.
class GrowingPlaylist {
public:
    GrowingPlaylist(const std::string& folder, std::size_t listed, int segmentSeconds,
                    int passes = 1, std::size_t perPass = SIZE_MAX);
    ~GrowingPlaylist();
    GrowingPlaylist(const GrowingPlaylist&) = delete;
    GrowingPlaylist& operator=(const GrowingPlaylist&) = delete;

    std::string Url() const { return m_server->Url("/live.m3u8"); }

private:
    // The live playlist with the first `count` segments, and the end mark when `ended`.
    std::string Playlist(std::size_t count, bool ended) const;
    void Grow(std::size_t listed, int segmentSeconds);

    std::string m_head;                   // the lines before the first segment
    std::vector<std::string> m_segments;  // each segment's lines
    std::unique_ptr<testhttp::TestHttpServer> m_server;
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stop = false;
    std::thread m_thread;
};

// The task reports of one thread, in order: "det:<code>", "state:<state>" and "end:<remove>".
class TaskEvents : public QObject {
    Q_OBJECT

public:
    explicit TaskEvents(CThread* thread);

    std::vector<std::string> Events() const;
    // The events in one line, for failure messages.
    std::string Text() const;
    bool Has(const std::string& event) const;
    // Whether the task reported a publishing failure, whatever its reason.
    bool HasPublishFailure() const;
    int Count(const std::string& event) const;
    bool WaitFor(const std::string& event,
                 std::chrono::seconds bound = std::chrono::seconds(60)) const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_events;
};

// One task as the main window drives it: its thread of kind ThreadType set up with a fresh stream
// name and task id, and its reports.
template <typename ThreadType>
struct Task {
    Task(const std::string& source, int publishType)
        : thread(std::make_unique<ThreadType>()),
          events(std::make_unique<TaskEvents>(thread.get())),
          name(mediaprobe::MakeStreamName()),
          id(mediaprobe::NextTaskId())
    {
        started = thread->SetTask("task", QString::fromStdString(source),
                                  QString::fromStdString(name), publishType, id);
    }
    // Ends the task as the main window does before deleting it.
    bool End()
    {
        return thread->StopTask(id, true) && events->WaitFor("end:1") &&
               WaitUntil([&] { return thread->isFinished(); });
    }
    // Pauses the task and resumes it as the main window does (with empty texts); true once it
    // reported the pause and then publishing again.
    bool Pause() { return thread->StopTask(id, false) && events->WaitFor("end:0"); }
    bool Resume()
    {
        const int published = events->Count("state:0");
        return thread->SetTask("", "", "", mediaprobe::RVH_PUBLISH_HLS, id) &&
               WaitUntil([&] { return events->Count("state:0") > published; });
    }
    bool PauseAndResume() { return Pause() && Resume(); }

    std::unique_ptr<ThreadType> thread;
    std::unique_ptr<TaskEvents> events;
    std::string name;
    int id = 0;
    bool started = false;
};

// What ffmpeg decoded: the CRC of each picture in output order, and what it said on its error
// output (empty when it decoded without complaint).
struct Decoded {
    std::vector<std::string> crcs;
    std::string errors;
};

// The first `frames` video frames that ffmpeg decodes from `input` (with its input options); fewer
// when the stream ends or fails. Runs ffmpeg while processing events.
Decoded DecodeFrames(const std::string& inputOptions, const std::string& input, int frames);
std::vector<std::string> DecodedFrames(const std::string& inputOptions, const std::string& input,
                                       int frames);
// The first `frames` pictures that a player decodes from a publish point, asking again while the
// point cannot be played yet. `inputOptions` replaces the protocol's default player options.
Decoded PullDecoded(int publishType, int sourceType, const std::string& streamName, int frames,
                    const std::string& inputOptions = "");
std::vector<std::string> PullFrames(int publishType, int sourceType, const std::string& streamName,
                                    int frames);
// The presentation and decoding times (seconds) of the first `count` video packets that ffprobe
// reads from a publish point, in their order; a time the stream does not give is NaN.
struct PacketTimes {
    double pts;
    double dts;
};
std::vector<PacketTimes> PulledPacketTimes(int publishType, int sourceType,
                                           const std::string& streamName, int count,
                                           const std::string& inputOptions);

// The span of media time (s) from the first picture to the last of ffprobe's "pts_time" lines
// (one a line, as "-show_entries packet=pts_time -of csv=p=0" prints them); -1 without any.
double PlayedMediaSpan(const std::string& output);

// GStreamer playing an RTSP point over "tcp" or "udp" in the background until its stream ends or
// it fails (at most 120 s), as a user's player would: what it printed tells how the server ended
// the session.
class GstRtspPlayer {
public:
    GstRtspPlayer(const std::string& url, const std::string& transport);
    ~GstRtspPlayer();
    GstRtspPlayer(const GstRtspPlayer&) = delete;
    GstRtspPlayer& operator=(const GstRtspPlayer&) = delete;

    // True once its first pictures have passed its depayloader.
    bool WaitPlaying(std::chrono::seconds bound = std::chrono::seconds(60));
    // Once it has ended (processing events meanwhile): whether the stream's end reached it and
    // it ended its session without an error; what it printed when not.
    ::testing::AssertionResult EndsCleanly();

private:
    std::atomic<bool> m_playing{false};
    std::future<std::string> m_output;
};

// The longest run of pulled pictures that are, exactly and in order, consecutive pictures of the
// reference of a looping source (wrapping at its end).
int LongestReferenceRun(const std::vector<std::string>& pulled,
                        const std::vector<std::string>& reference);
// How many pulled pictures are exactly pictures of the reference.
int CountReferencePictures(const std::vector<std::string>& pulled,
                           const std::vector<std::string>& reference);

// Asks the RTSP point at `url` (until it answers, within a minute) to play both its tracks over
// `client`'s connection, the pictures' on channel 0 and the sound's on channel 2; false with a
// reason in `why` when a step fails.
bool PlayOverTcp(pellitonhost::RtspTestClient& client, const std::string& url, std::string* why);

}  // namespace enginetest
