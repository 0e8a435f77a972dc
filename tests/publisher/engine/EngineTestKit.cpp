/*
 * Stands in for the world around a publishing task: it serves sources over local HTTP, records
 * what the task's thread signals, and pulls the published streams with ffmpeg, ffprobe, GStreamer
 * or a plain RTSP client. Pull addresses are built from the ports that UseFreePorts stores, so it
 * has to run before the server starts. The command-line players run through std::async while the
 * caller sits in WaitUntil, which keeps Qt events moving on the calling thread. Their text output
 * is then parsed into checksums, times or a verdict that tests compare.
 */
#include "EngineTestKit.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <sstream>
#include <thread>

#include "ChildProgram.h"
#include "FreePort.h"
#include "RunCommand.h"
#include "engine/PublishRecords.h"
#include "probe/PortConfig.h"

namespace enginetest {

namespace {

// Tests match these strings exactly. A PUBLISH_PAUSE report becomes "end:1" when its remove flag
// is set and "end:0" when it is not; another state keeps its number, so state 0 gives "state:0".
std::string StateEvent(const mediaprobe::STTASKINFO& info)
{
    if (info.state == mediaprobe::PUBLISH_PAUSE)
        return "end:" + std::to_string(info.remove ? 1 : 0);
    return "state:" + std::to_string(info.state);
}

}  // namespace

void EnsureApp()
{
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so both
    // are static. The application itself is never deleted, and a second call finds the instance
    // and does nothing.
    static int argc = 1;
    static char name[] = "publisher_engine_test";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr)
        new QCoreApplication(argc, argv);
}

void UseFreePorts()
{
    // Once per process: the server is process-wide and keeps the ports it started on, so a
    // later suite that picked new ones would pull from ports nobody serves.
    static const bool picked = [] {
        mediaprobe::PortConfig* ports = mediaprobe::PortConfig::instance();
        ports->SetHttpPort(testenv::FreeTcpPort());
        ports->SetRtspPort(testenv::FreeTcpPort());
        ports->SetRtmpPort(testenv::FreeTcpPort());
        return true;
    }();
    static_cast<void>(picked);
}

// The predicate runs on the calling thread, at least once, and the bound is looked at only after
// it has returned false. A predicate that blocks therefore stretches the wait past the bound, and
// one that turns true late still counts as success.
bool WaitUntil(const std::function<bool()>& pred, std::chrono::seconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // The 20 ms caps the time spent on pending events; with none pending this returns at once,
        // and the sleep below keeps the loop from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Delivers what was queued by the time the predicate held, so the caller sees its effects.
    QCoreApplication::processEvents();
    return true;
}

std::string PullUrl(int publishType, int sourceType, const std::string& streamName)
{
    const mediaprobe::PortConfig* ports = mediaprobe::PortConfig::instance();
    switch (publishType) {
        case mediaprobe::RVH_PUBLISH_HLS:
            return "http://127.0.0.1:" + std::to_string(ports->GetHttpPort()) + "/" + streamName +
                   ".m3u8";
        case mediaprobe::RVH_PUBLISH_RTSP:
            return "rtsp://127.0.0.1:" + std::to_string(ports->GetRtspPort()) +
                   (sourceType == 0 ? "/vod/" : "/live/") + streamName;
        default:
            return "rtmp://127.0.0.1:" + std::to_string(ports->GetRtmpPort()) + "/live/" +
                   streamName;
    }
}

PacedTsServer::PacedTsServer(const std::string& file, double seconds, const std::string& path)
    : m_path(path)
{
    std::ifstream in(file, std::ios::binary);
    std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The server pauses after each piece of 1316 bytes (seven transport packets).
    constexpr double kPieceBytes = 1316.0;
    // A body of 1,316,000 bytes over 10 seconds makes 1000 pieces, each followed by a pause of
    // 10,000 microseconds. The lower limit of 1 keeps an empty or unreadable file from dividing by
    // zero. The size has to be taken before the body is moved into the options.
    const double pieces = std::max(1.0, static_cast<double>(body.size()) / kPieceBytes);
    testhttp::TestHttpServer::Options options;
    options.chunkPause = std::chrono::microseconds(static_cast<int64_t>(seconds * 1e6 / pieces));
    options.files[path] = std::move(body);
    m_server = std::make_unique<testhttp::TestHttpServer>(std::move(options));
}

// Turns a finished recording into a live one: index.m3u8 is cut into a head and one text entry per
// segment, and /live.m3u8 first lists `listed` of them. A thread then adds the rest, one per
// `segmentSeconds`.
GrowingPlaylist::GrowingPlaylist(const std::string& folder, std::size_t listed, int segmentSeconds,
                                 int passes, std::size_t perPass)
{
    testhttp::TestHttpServer::Options options;
    options.files = testhttp::TestHttpServer::ReadFolder(folder);
    std::istringstream lines(options.files["/index.m3u8"]);
    for (std::string line; std::getline(lines, line);) {
        // Either tag could tell a player that the playlist is complete or of a fixed kind, and it
        // would stop asking for more. Playlist() writes the end mark back when the last segment
        // has been listed.
        if (line.rfind("#EXT-X-ENDLIST", 0) == 0 || line.rfind("#EXT-X-PLAYLIST-TYPE", 0) == 0)
            continue;
        // An #EXTINF opens a new entry and the lines after it, such as the segment's address, join
        // that entry. Lines before the first #EXTINF form the head. A tag written ahead of a later
        // #EXTINF thus sits at the end of the previous entry.
        if (line.rfind("#EXTINF", 0) == 0)
            m_segments.push_back(line + "\n");
        else if (m_segments.empty())
            m_head += line + "\n";
        else
            m_segments.back() += line + "\n";
    }
    // Repeats the first `perPass` segments: 3 passes of 4 give 12 entries, with a discontinuity
    // before the fifth and the ninth, because the timestamps jump back there. With a single pass
    // `perPass` is ignored and the whole list stays.
    if (passes > 1) {
        const std::vector<std::string> pass(
            m_segments.begin(), m_segments.begin() + std::min(perPass, m_segments.size()));
        m_segments.clear();
        for (int p = 0; p < passes; ++p)
            for (std::size_t i = 0; i < pass.size(); ++i)
                m_segments.push_back((p > 0 && i == 0 ? "#EXT-X-DISCONTINUITY\n" : "") + pass[i]);
    }
    // Playlist() indexes without a check, so the count must not exceed the entries there are.
    listed = std::min(listed, m_segments.size());
    options.files["/live.m3u8"] = Playlist(listed, false);
    m_server = std::make_unique<testhttp::TestHttpServer>(std::move(options));
    // Started last, since Grow reads the segments, the head and the server without further setup;
    // the segment list no longer changes from here on.
    m_thread = std::thread([this, listed, segmentSeconds] { Grow(listed, segmentSeconds); });
}

GrowingPlaylist::~GrowingPlaylist()
{
    {
        // Setting the flag under the mutex means Grow cannot miss the notification between testing
        // it and going to sleep. The join then keeps the thread from outliving the members it
        // uses.
        const std::lock_guard<std::mutex> guard(m_mutex);
        m_stop = true;
    }
    m_stopped.notify_all();
    m_thread.join();
}

// Adds up the durations as written. strtod stops at the comma after the number, so three entries
// of "#EXTINF:2.000," give 6; a playlist without segments gives 0.
double PlaylistLength(const std::string& playlist)
{
    double length = 0;
    const std::string tag = "#EXTINF:";
    for (std::size_t at = playlist.find(tag); at != std::string::npos;
         at = playlist.find(tag, at + 1))
        length += std::strtod(playlist.c_str() + at + tag.size(), nullptr);
    return length;
}

std::string GrowingPlaylist::Playlist(std::size_t count, bool ended) const
{
    std::string text = m_head;
    for (std::size_t i = 0; i < count; ++i)
        text += m_segments[i];
    return ended ? text + "#EXT-X-ENDLIST\n" : text;
}

void GrowingPlaylist::Grow(std::size_t listed, int segmentSeconds)
{
    // The camera's own clock: a new segment each segment's length, then the end mark.
    std::unique_lock<std::mutex> guard(m_mutex);
    // The count runs one past the segments, and that extra round adds the end mark. With 2 of 4
    // listed it takes the values 3, 4 and 5, where 5 republishes all four as ended. When all were
    // listed at the start, only the end mark follows.
    for (std::size_t count = listed + 1; count <= m_segments.size() + 1; ++count) {
        // The wait releases the mutex, so the destructor can set the flag and cut a long segment
        // short instead of waiting it out.
        if (m_stopped.wait_for(guard, std::chrono::seconds(segmentSeconds),
                               [this] { return m_stop; }))
            return;
        const bool ended = count > m_segments.size();
        m_server->SetFile("/live.m3u8", Playlist(ended ? m_segments.size() : count, ended));
    }
}

// Only the port and path of `url` are used; the connection goes to the loopback address. The
// status is not looked at, so an error page's body comes back like any other. The result is empty
// when connecting fails or the headers never end.
std::string HttpBody(const std::string& url)
{
    const QUrl parsed(QString::fromStdString(url));
    QTcpSocket socket;
    socket.connectToHost("127.0.0.1", static_cast<quint16>(parsed.port()));
    if (!socket.waitForConnected(5000))
        return {};
    socket.write("GET " + parsed.path().toUtf8() +
                 " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray reply;
    // The request asks for the connection to be closed, which ends this loop; a server that keeps
    // it open ends it after 5 seconds of silence.
    while (socket.waitForReadyRead(5000))
        reply += socket.readAll();
    reply += socket.readAll();
    const int body = reply.indexOf("\r\n\r\n");
    return body < 0 ? std::string() : reply.mid(body + 4).toStdString();
}

SilentServer::SilentServer()
{
    // Non-blocking, so that Accepted can drain the backlog and return instead of waiting for
    // another client.
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port is left at 0, which lets the kernel choose a free one; getsockname then tells
    // which.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The kernel completes the connections in the backlog; nobody reads them.
    if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        listen(m_fd, 64) == 0 &&
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        m_port = ntohs(address.sin_port);
}

SilentServer::~SilentServer()
{
    for (const int fd : m_connections)
        close(fd);
    close(m_fd);
}

// Takes whatever is waiting and returns the total since the start, not just the new ones: two
// clients, then one more, give 2 and then 3. The sockets stay open until the destructor, so the
// clients see a peer that is connected but says nothing.
int SilentServer::Accepted()
{
    for (int fd = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC); fd >= 0;
         fd = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC))
        m_connections.push_back(fd);
    return static_cast<int>(m_connections.size());
}

std::string SilentServer::Url(const std::string& scheme, const std::string& path) const
{
    return scheme + "://127.0.0.1:" + std::to_string(m_port) + "/" + path;
}

XvfbDisplay::XvfbDisplay(const std::string& screenSize)
{
    // "1280x720" becomes the screen "1280x720x24", the last number being the colour depth in bits.
    // The name stays empty when the server did not come up, which is what tests check.
    m_pid = StartDisplayServer({"Xvfb", "-screen", "0", screenSize + "x24", "-nolisten", "tcp"},
                               m_name);
}

XvfbDisplay::~XvfbDisplay()
{
    Stop();
}

void XvfbDisplay::Stop()
{
    // EndChild sets the id to -1, so the destructor does nothing after an explicit Stop.
    EndChild(m_pid);
}

TaskEvents::TaskEvents(CThread* thread)
{
    // Recorded on the emitting thread, in the order of emission.
    connect(
        thread, &CThread::SigUpdateTask, this,
        [this](mediaprobe::STTASKINFO info) {
            // The test's thread may read the list while the task's thread is adding to it.
            const std::lock_guard<std::mutex> guard(m_mutex);
            m_events.push_back(StateEvent(info));
        },
        Qt::DirectConnection);
    connect(
        thread, &CThread::SigDetRet, this,
        [this](int code) {
            const std::lock_guard<std::mutex> guard(m_mutex);
            m_events.push_back("det:" + std::to_string(code));
        },
        Qt::DirectConnection);
}

// Returns a copy, so a caller such as Text can walk it without the lock while more events arrive.
std::vector<std::string> TaskEvents::Events() const
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    return m_events;
}

std::string TaskEvents::Text() const
{
    std::string text;
    for (const std::string& event : Events())
        text += event + " ";
    return text;
}

bool TaskEvents::Has(const std::string& event) const
{
    return Count(event) > 0;
}

bool TaskEvents::HasPublishFailure() const
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    return std::any_of(m_events.begin(), m_events.end(), [](const std::string& event) {
        // "det:35" is cut to "35" before the number is read. The recorder wrote it with
        // std::to_string, so std::stoi always finds digits.
        return event.rfind("det:", 0) == 0 && IsPublishFailure(std::stoi(event.substr(4)));
    });
}

int TaskEvents::Count(const std::string& event) const
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    return static_cast<int>(std::count(m_events.begin(), m_events.end(), event));
}

// Searches everything recorded so far, so an event that came before the call satisfies it at once.
// To wait for a repeat of an event, compare Count instead.
bool TaskEvents::WaitFor(const std::string& event, std::chrono::seconds bound) const
{
    return WaitUntil([&] { return Has(event); }, bound);
}

GstRtspPlayer::GstRtspPlayer(const std::string& url, const std::string& transport)
{
    // -e: an interrupt ends the stream as its end would; -v: each picture is named as it passes.
    const std::string command = "timeout -k 10 -s INT 120 gst-launch-1.0 -e -v rtspsrc location='" +
                                url + "' protocols=" + transport +
                                " ! rtph264depay ! identity name=v silent=false ! fakesink 2>&1";
    // Standard error is merged into the output because EndsCleanly looks for the player's
    // complaints there. `timeout` interrupts the player after 120 seconds and kills it 10 seconds
    // later if it is still running.
    m_output = std::async(std::launch::async, [this, command] {
        return testnet::RunCommandUntil(command, [this](const std::string& output) {
            // The identity element prints a "chain" message for each buffer that reaches it, so
            // the first one shows that depayloaded video arrived. The flag is tested first to
            // spare searching the growing output again.
            if (!m_playing &&
                output.find("GstIdentity:v: last-message = chain") != std::string::npos)
                m_playing = true;
            return false;
        });
    });
}

GstRtspPlayer::~GstRtspPlayer()
{
    // The running command's callback writes to this object, so it must finish before the members
    // go. The future is no longer valid once EndsCleanly has taken its result.
    if (m_output.valid())
        m_output.wait();
}

bool GstRtspPlayer::WaitPlaying(std::chrono::seconds bound)
{
    return WaitUntil([&] { return m_playing.load(); }, bound);
}

::testing::AssertionResult GstRtspPlayer::EndsCleanly()
{
    // The bound lies above the 130 seconds after which the player is killed at the latest. The
    // get() below uses up the future, so this method can be called only once per player.
    WaitUntil(
        [&] { return m_output.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        std::chrono::seconds(180));
    const std::string said = m_output.get();
    // A session it could not end, its connection closed under it or its TEARDOWN refused, it
    // reports as a message its close could not send. (The PAUSE it sends as it stops may lose a
    // race with that close within the player, which reports it as a message its pause could
    // not send; the server has no part in that.) A request the server no longer knows the
    // stream of is refused as not found.
    if (said.find("Got EOS from element") != std::string::npos &&
        said.find("gst_rtspsrc_close ()") == std::string::npos &&
        said.find("Not Found") == std::string::npos)
        return ::testing::AssertionSuccess();
    // What it said, but the line of each picture.
    std::istringstream lines(said);
    std::string told;
    for (std::string line; std::getline(lines, line);)
        told += line.find("last-message") == std::string::npos ? line + "\n" : "";
    return ::testing::AssertionFailure() << told;
}

Decoded DecodeFrames(const std::string& inputOptions, const std::string& input, int frames)
{
    // Keeps ffmpeg's messages apart from the checksums on standard output. The shell writes to the
    // file by its name, and this handle, still at the start, reads it back afterwards.
    QTemporaryFile errorFile;
    errorFile.open();
    // Passthrough stops ffmpeg from repeating or dropping pictures to hold a steady rate, which
    // would alter the list of checksums.
    const std::string command = "timeout 150 ffmpeg -v error -nostdin " + inputOptions + " -i '" +
                                input + "' -map 0:v:0 -fps_mode passthrough -frames:v " +
                                std::to_string(frames) + " -f framecrc - 2>'" +
                                errorFile.fileName().toStdString() + "'";
    auto output =
        std::async(std::launch::async, [command] { return testnet::RunCommand(command); });
    WaitUntil([&] { return output.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
              std::chrono::seconds(180));
    Decoded decoded;
    std::istringstream lines(output.get());
    std::string line;
    while (std::getline(lines, line)) {
        // A picture's line starts with its stream number, as in "0, 0, 0, 1, 1382400, 0x1234abcd";
        // header lines start with '#'. The checksum is what follows the last comma, leading space
        // included, so compare it only with values obtained the same way.
        if (line.rfind("0,", 0) == 0)
            decoded.crcs.push_back(line.substr(line.rfind(',') + 1));
    }
    decoded.errors = errorFile.readAll().toStdString();
    return decoded;
}

std::vector<std::string> DecodedFrames(const std::string& inputOptions, const std::string& input,
                                       int frames)
{
    return DecodeFrames(inputOptions, input, frames).crcs;
}

Decoded PullDecoded(int publishType, int sourceType, const std::string& streamName, int frames,
                    const std::string& inputOptions)
{
    std::string options = inputOptions;
    // TCP is the default only for RTSP and only when the caller gave no options; given options
    // replace it entirely.
    if (options.empty() && publishType == mediaprobe::RVH_PUBLISH_RTSP)
        options = "-rtsp_transport tcp";
    const std::string url = PullUrl(publishType, sourceType, streamName);
    Decoded decoded;
    // A playlist appears only with its first segments; a player asking earlier is refused at once.
    WaitUntil(
        [&] {
            // A single decoded picture ends the retries, so fewer than `frames` may come back and
            // the caller has to check the count. Each attempt replaces the last one's errors too.
            decoded = DecodeFrames(options, url, frames);
            return !decoded.crcs.empty();
        },
        std::chrono::seconds(120));
    return decoded;
}

std::vector<std::string> PullFrames(int publishType, int sourceType, const std::string& streamName,
                                    int frames)
{
    return PullDecoded(publishType, sourceType, streamName, frames).crcs;
}

std::vector<PacketTimes> PulledPacketTimes(int publishType, int sourceType,
                                           const std::string& streamName, int count,
                                           const std::string& inputOptions)
{
    // The interval "%+#25" reads 25 packets from where the stream starts. Unlike PullDecoded this
    // asks only once, so the stream must already be playable.
    const std::string command = "timeout 60 ffprobe -v error " + inputOptions +
                                " -select_streams v:0 -show_entries packet=pts_time,dts_time -of "
                                "csv=p=0 -read_intervals '%+#" +
                                std::to_string(count) + "' '" +
                                PullUrl(publishType, sourceType, streamName) + "' 2>/dev/null";
    auto output =
        std::async(std::launch::async, [command] { return testnet::RunCommand(command); });
    WaitUntil([&] { return output.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
              std::chrono::seconds(90));
    std::istringstream lines(output.get());
    std::vector<PacketTimes> times;
    std::string line;
    // A time, or NaN when absent; false for a field that is no time.
    const auto read = [](const std::string& text, double& time) {
        if (text.empty() || text == "N/A") {
            time = std::nan("");
            return true;
        }
        char* end = nullptr;
        time = std::strtod(text.c_str(), &end);
        // The whole field has to be a number: "0.080" passes, while "0.080x" or a word makes the
        // line be skipped.
        return end != text.c_str() && *end == '\0';
    };
    while (std::getline(lines, line)) {
        // "pts,dts," per packet; other lines are empty or a packet's side data (an RTSP player
        // adds the sender's wall clock from its reports).
        std::istringstream fields(line);
        std::string pts;
        std::string dts;
        PacketTimes packet{};
        // "0.080,0.040," gives a pts of 0.08 and a dts of 0.04; "N/A,0.040," is kept with NaN as
        // its pts.
        if (line.find(',') != std::string::npos && std::getline(fields, pts, ',') &&
            std::getline(fields, dts, ',') && read(pts, packet.pts) && read(dts, packet.dts))
            times.push_back(packet);
    }
    return times;
}

double PlayedMediaSpan(const std::string& output)
{
    double first = 0;
    double last = 0;
    bool any = false;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        char* end = nullptr;
        const double time = std::strtod(line.c_str(), &end);
        if (end == line.c_str())
            continue;  // a picture an RTSP player could not time yet
        if (!any)
            first = time;
        any = true;
        // The largest time counts, not the last, as lines may be out of order: 1.0, 1.08 and 1.04
        // span 0.08. One such line gives 0, and none gives -1, so callers can tell them apart.
        last = std::max(last, time);
    }
    return any ? last - first : -1;
}

// Finds the longest stretch of pulled pictures that follows the reference in order, going round
// from its end to its start. With reference A B C, pulling B C A X A gives runs of 1, 2, 3, 0 and
// 1, so the result is 3.
int LongestReferenceRun(const std::vector<std::string>& pulled,
                        const std::vector<std::string>& reference)
{
    int longest = 0;
    int run = 0;
    std::size_t expected = reference.size();  // no picture expected yet
    for (const std::string& crc : pulled) {
        if (expected < reference.size() && crc == reference[expected]) {
            ++run;
        } else {
            // A picture out of turn starts a new run at its first place in the reference. One that
            // is unknown resets the run and sets `expected` to the size, meaning none; this also
            // keeps an empty reference from reaching the modulo below.
            const auto at = std::find(reference.begin(), reference.end(), crc);
            run = at == reference.end() ? 0 : 1;
            expected = at == reference.end() ? reference.size()
                                             : static_cast<std::size_t>(at - reference.begin());
        }
        if (expected < reference.size())
            expected = (expected + 1) % reference.size();
        longest = std::max(longest, run);
    }
    return longest;
}

int CountReferencePictures(const std::vector<std::string>& pulled,
                           const std::vector<std::string>& reference)
{
    return static_cast<int>(
        std::count_if(pulled.begin(), pulled.end(), [&](const std::string& crc) {
            // Order is ignored and repeats count each time: with reference A B, pulling A A X
            // gives 2.
            return std::find(reference.begin(), reference.end(), crc) != reference.end();
        }));
}

bool PlayOverTcp(pellitonhost::RtspTestClient& client, const std::string& url, std::string* why)
{
    // The point answers once its first pictures went out.
    pellitonhost::RtspReply described;
    if (!WaitUntil(
            [&] {
                described = client.Request("DESCRIBE", url);
                return described.status == 200;
            },
            std::chrono::seconds(60))) {
        *why = "DESCRIBE: " + std::to_string(described.status);
        return false;
    }
    std::vector<std::string> controls;
    std::istringstream lines(described.body);
    for (std::string line; std::getline(lines, line);) {
        // The "*" control stands for the whole presentation and is no track. In
        // "a=control:track1\r" the last character that is not a carriage return is at 15, so 15 -
        // 9 = 6 characters are taken: "track1".
        if (line.rfind("a=control:", 0) == 0 && line.find('*') == std::string::npos)
            controls.push_back(line.substr(10, line.find_last_not_of("\r") - 9));
    }
    if (controls.size() != 2U) {
        *why = "not two tracks: " + described.body;
        return false;
    }
    std::string session;
    for (std::size_t track = 0; track < controls.size(); ++track) {
        // A control may be a full address or a name relative to the stream's own.
        const std::string control =
            controls[track].rfind("rtsp:", 0) == 0 ? controls[track] : url + "/" + controls[track];
        // Each track gets its own pair of channels on the one connection: 0-1 for the first, 2-3
        // for the second. The first SETUP has no session yet; the second sends the id it received,
        // so both tracks join one session and one PLAY starts them.
        const pellitonhost::RtspReply setUp = client.Request(
            "SETUP", control,
            "Transport: RTP/AVP/TCP;unicast;interleaved=" + std::to_string(2 * track) + "-" +
                std::to_string(2 * track + 1) + "\r\n" +
                (session.empty() ? "" : "Session: " + session + "\r\n"));
        if (setUp.status != 200) {
            *why = "SETUP " + control + ": " + std::to_string(setUp.status);
            return false;
        }
        // The header may carry parameters: "1234;timeout=60" is cut to "1234", the part later
        // requests must repeat.
        session = setUp.Header("Session").substr(0, setUp.Header("Session").find(';'));
    }
    const int played = client.Request("PLAY", url, "Session: " + session + "\r\n").status;
    *why = "PLAY: " + std::to_string(played);
    return played == 200;
}

}  // namespace enginetest
