#include "MarkerPlayers.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "RunCommand.h"
#include "probe/PublishTypes.h"

namespace enginetest {

namespace {

// A white picture and the start of a tone mark the same instant once a second.
constexpr double kMarkerLevelPicture = 200;  // mean brightness of 0-255
constexpr double kMarkerLevelSound = -20;    // peak level of 10 ms of sound, dB
// How far a sound buffer's time may lie from where the samples before it end (ns) before the
// player's branch fits the samples to it: a millisecond, which stamps rounded to milliseconds
// (RTMP's) stay within.
constexpr int64_t kSoundTimesFitted = 1000000;

// Reads what the metadata filter printed of each frame ("frame:N pts:P pts_time:T", then
// "key=level"): the frames' times into `times`, and the times at which the level rises to
// `threshold` from below into `marks`.
void ReadLevels(const QString& path, double threshold, std::vector<double>& times,
                std::vector<double>& marks)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    bool above = true;  // a marker cut off by the start of the play is not one
    for (const QByteArray& line : file.readAll().split('\n')) {
        const int at = line.indexOf("pts_time:");
        if (at >= 0) {
            times.push_back(line.mid(at + 9).trimmed().toDouble());
            continue;
        }
        const int equals = line.indexOf('=');
        if (equals < 0 || times.empty())
            continue;
        // "-inf" reads as 0: silence.
        const double level = line.mid(equals + 1).startsWith("-inf")
                                 ? threshold - 1
                                 : line.mid(equals + 1).trimmed().toDouble();
        if (level >= threshold && !above)
            marks.push_back(times.back());
        above = level >= threshold;
    }
}

}  // namespace

bool WaitPlayable(int publishType, const std::string& ffmpegOptions, const std::string& url)
{
    return WaitUntil(
        [&] {
            return publishType == mediaprobe::RVH_PUBLISH_HLS
                       ? HttpBody(url).find("#EXTINF") != std::string::npos
                       : testnet::RunCommand("timeout 20 ffprobe -v quiet " + ffmpegOptions +
                                             " -show_entries stream=codec_type -of csv=p=0 '" +
                                             url + "'")
                                 .find("video") != std::string::npos;
        },
        std::chrono::seconds(60));
}

// Decodes the stream as a player does, measuring each picture's brightness and the sound's level
// in 10 ms steps.
Played PlayWithFfmpeg(const std::string& options, const std::string& url, double seconds)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString();
    const std::string text = testnet::RunCommand(
        "timeout 60 ffmpeg -v error -nostdin " + options + " -i '" + url + "' -t " +
        std::to_string(seconds) +
        " -map 0:v -vf 'signalstats,metadata=print:key=lavfi.signalstats.YAVG:file=" + path +
        "/video' -map 0:a? -af 'aresample=8000,asetnsamples=n=80,astats=metadata=1:reset=1,"
        "ametadata=print:key=lavfi.astats.Overall.Peak_level:file=" +
        path + "/audio' -f null - 2>&1");
    Played played;
    ReadLevels(dir.filePath("video"), kMarkerLevelPicture, played.video, played.videoMarks);
    ReadLevels(dir.filePath("audio"), kMarkerLevelSound, played.audio, played.audioMarks);
    played.errors = text;
    return played;
}

// The elements that fetch and decode the stream, ending in one named "d". uridecodebin buffers a
// network stream, and gst-launch answers each buffering report by pausing or resuming the
// pipeline, even before it has prerolled; on a loaded machine such a change that crosses the end of
// the preroll is lost: the pipeline stays paused and both sinks wait in preroll until the bound
// (over RTMP the server closes the player that reads nothing for a minute). decodebin behind the
// protocol's own source reports no buffering, so gst-launch sets the pipeline playing once, after
// the preroll. RTSP sources are live: nothing buffers them. Over RTSP the player times each kind
// by its RTP times and lines the kinds up by the sender reports alone: timing packets by their
// arrival (its default) measures how a loaded machine schedules the player, which shifts one kind
// against the other by up to a tenth of a second whatever the server sends.
std::string GstreamerSource(const std::string& uri)
{
    if (uri.rfind("http:", 0) == 0)
        return "souphttpsrc location='" + uri + "' ! decodebin name=d";
    if (uri.rfind("rtmp:", 0) == 0)
        return "rtmpsrc location='" + uri + " live=1' ! decodebin name=d";
    return "uridecodebin buffer-size=32768 uri='" + uri + "' source::buffer-mode=none name=d";
}

// `source`: the elements that fetch and decode the stream, ending in one named "d". Each decoded
// buffer passes a talking identity element, one for pictures and one for sound (a
// branch for sound only where the stream has it: an unlinked sink would hold the pipeline). The
// player is interrupted once each branch has played `seconds`, across the loop, however long a
// loaded machine takes for that. (Ending a branch after enough buffers is no way out: over HLS an
// ended sound branch stops the pictures too.) The level element times its intervals by counting
// samples from its first buffer, whatever times the later buffers carry: a player that times
// packets by their arrival gives its first sound buffer the time of a packet that a loaded
// machine delayed, and moves the later ones earlier as it learns the packets' pace, and a marker
// read by the count would stay that late for the whole play. audiorate first fits the samples to
// the buffers' times (filling a gap with silence, dropping what overlaps), so that each marker
// is read at the time the player gave its sound.
Played PlayWithGstreamer(const std::string& source, bool sound, double seconds)
{
    const std::regex buffer(
        R"(GstIdentity:([av]): last-message = chain.*pts: (\d+):(\d+):(\d+\.\d+))");
    // The brightness of each picture and the peak of each 10 ms of sound, by their times (ns).
    const std::regex picture(
        R"(GstVideoAnalyse, timestamp=\(guint64\)(\d+),.*luma-average=\(double\)([-0-9.e]+))");
    const std::regex level(
        R"(level, .*timestamp=\(guint64\)(\d+),.*peak=\(GValueArray\)< ([-0-9.e]+|-inf))");
    bool pictureAbove = true;  // a marker cut off by the start of the play is not one
    bool soundAbove = true;
    const auto mark = [](double time, bool above, bool& wasAbove, std::vector<double>& marks) {
        if (above && !wasAbove)
            marks.push_back(time);
        wasAbove = above;
    };
    Played played;
    NewLines lines;
    // What the player prints once it is interrupted comes from its own stopping (it may still try
    // to send on the connection it is closing), not from the stream it played.
    bool interrupted = false;
    const auto take = [&](const std::string& text) {
        lines.Read(text, [&](const std::string& line) {
            std::smatch match;
            if (std::regex_search(line, match, buffer)) {
                const double time =
                    std::stod(match[2]) * 3600 + std::stod(match[3]) * 60 + std::stod(match[4]);
                (match[1] == "v" ? played.video : played.audio).push_back(time);
            } else if (std::regex_search(line, match, picture)) {
                mark(std::stod(match[1]) / 1e9, std::stod(match[2]) * 255 >= kMarkerLevelPicture,
                     pictureAbove, played.videoMarks);
            } else if (std::regex_search(line, match, level)) {
                mark(std::stod(match[1]) / 1e9,
                     match[2] != "-inf" && std::stod(match[2]) >= kMarkerLevelSound, soundAbove,
                     played.audioMarks);
            } else if (line.find("ERROR") != std::string::npos && !interrupted) {
                played.errors += line + "\n";
            }
        });
    };
    const auto playedLongEnough = [seconds](const std::vector<double>& times) {
        return !times.empty() && times.back() - times.front() >= seconds;
    };
    const std::string text = testnet::RunCommandUntil(
        "timeout -k 10 -s INT " + std::to_string(kGstreamerBound) + " gst-launch-1.0 -v -m -e " +
            source +
            " d. ! queue ! videoconvert ! videoanalyse ! identity name=v silent=false ! fakesink" +
            (sound ? " d. ! queue ! audioconvert ! audiorate skip-to-first=true tolerance=" +
                         std::to_string(kSoundTimesFitted) +
                         " ! level interval=10000000 ! identity name=a silent=false ! fakesink"
                   : "") +
            " 2>&1",
        [&](const std::string& output) {
            take(output);
            interrupted =
                playedLongEnough(played.video) && (!sound || playedLongEnough(played.audio));
            return interrupted;
        });
    take(text);
    return played;
}

}  // namespace enginetest
