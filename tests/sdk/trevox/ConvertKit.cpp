/*
 * Drives the converter through its C interface and measures what it wrote, with the converter's
 * own source layer and with the ffprobe and ffmpeg commands. Convert runs a whole conversion on a
 * handle of its own and returns when it has ended; the readers then take the finished file's path
 * and share no state. The ffprobe readers ask for CSV without section names, so they tell fields
 * apart by position alone. For synchronisation, bright pictures are paired with the sound starts
 * near them and the distances averaged into one figure.
 */
#include "ConvertKit.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <regex>
#include <sstream>
#include <thread>

#include "TestEnv.h"
#include "input/MediaDescription.h"
#include "input/SourceOpener.h"
#include "stream_server/RunCommand.h"

extern "C" {
#include <libavcodec/packet.h>
}

namespace convertkit {

std::string Clip(const std::string& name)
{
    return testenv::Fixture("converter/" + name);
}

// The struct is zeroed first, so picture size and frame rate stay 0 unless the caller sets them
// afterwards. An audio code of 0 asks for an output without sound.
MEDIA_INFO Target(int32_t sysFormat, int32_t videoCode, int32_t audioCode)
{
    MEDIA_INFO info;
    std::memset(&info, 0, sizeof(info));
    info.dwSysFormat = sysFormat;
    info.dwHasVideo = 1;
    info.dwVideoCodec = videoCode;
    info.dwHasAudio = audioCode != 0 ? 1 : 0;
    info.dwAudioCodec = audioCode;
    info.wAudioChannels = 1;
    info.wBitsPerSample = 16;
    return info;
}

// Polls every 10 ms until an error, full progress or the deadline. A timeout returns the last
// result, which may well be 0, so the caller has to look at `progress` too.
int32_t WaitForEnd(TVX_HANDLE handle, float& progress, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int32_t result = 0;
    progress = 0.0f;
    while (std::chrono::steady_clock::now() < deadline) {
        result = TVX_GetProgress(handle, &progress);
        if (result != 0 || progress >= 1.0f) {
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return result;
}

// Each step runs only if those before it returned 0, and the first error is what the caller gets.
// The handle is stopped and destroyed on every path.
int32_t Convert(const std::string& source, const std::string& target, const MEDIA_INFO& info,
                const std::string& key)
{
    TVX_HANDLE handle = TVX_CreateHandle();
    char keyBuffer[32] = {};
    // At most 31 bytes go into the zeroed buffer, so its last byte stays 0 and ends the string.
    std::strncpy(keyBuffer, key.c_str(), sizeof(keyBuffer) - 1);
    MEDIA_INFO copy = info;
    int32_t result = TVX_SetDecryptKey(handle, 1, keyBuffer, sizeof(keyBuffer));
    if (result == 0) {
        result = TVX_SetTargetMediaInfo(handle, &copy);
    }
    if (result == 0) {
        result = TVX_Start(handle, source.c_str(), target.c_str());
    }
    float progress = 0.0f;
    if (result == 0) {
        result = WaitForEnd(handle, progress);
        // Result 0 with progress at 0.6, say, means the wait ran out; -1 keeps that from passing
        // as success.
        if (result == 0 && progress < 1.0f) {
            result = -1;
        }
    }
    TVX_Stop(handle);
    TVX_DestroyHandle(handle);
    return result;
}

// `result` is the answer of TVX_GetFileInfo alone. If the source cannot be opened afterwards, the
// counts stay as ReadBack starts them.
ReadBack ReadWithLayer(const std::string& path)
{
    ReadBack back;
    TVX_HANDLE handle = TVX_CreateHandle();
    back.result = TVX_GetFileInfo(handle, path.c_str(), &back.info);
    TVX_DestroyHandle(handle);
    // For this format the picture count comes from the file information and no packets are read,
    // so audioPackets is not filled.
    if (back.info.dwSysFormat == 4) {
        back.videoFrames = back.info.llVideoFrames;
        return back;
    }
    trevox::OpenedSource opened;
    if (trevox::OpenFileSource(path, opened) != 0) {
        return back;
    }
    AVPacket* packet = av_packet_alloc();
    bool video = false;
    // A read error ends the loop just as the end of the file does, so it shows up only as a lower
    // count.
    while (opened.source->ReadPacket(packet, video) == 0) {
        ++(video ? back.videoFrames : back.audioPackets);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return back;
}

std::vector<ProbedStream> ReadWithFfprobe(const std::string& path)
{
    std::stringstream lines(
        testnet::RunCommand("ffprobe -v error -count_packets -show_entries "
                            "stream=codec_type,codec_name,nb_read_packets "
                            "-of csv=p=0 '" +
                            path + "' 2>/dev/null"));
    std::vector<ProbedStream> streams;
    std::string line;
    while (std::getline(lines, line)) {
        std::stringstream fields(line);
        ProbedStream stream;
        std::string packets;
        // ffprobe prints fields in its own order, not in the order asked for: the codec name comes
        // before the type, as in "h264,video,75".
        std::getline(fields, stream.codec, ',');
        std::getline(fields, stream.type, ',');
        std::getline(fields, packets, ',');
        stream.packets = std::atoll(packets.c_str());
        streams.push_back(stream);
    }
    return streams;
}

VideoIndex ReadVideoIndex(const std::string& path)
{
    std::stringstream fields(testnet::RunCommand(
        "ffprobe -v error -select_streams v:0 -show_entries stream=avg_frame_rate,nb_frames "
        "-of csv=p=0 '" +
        path + "' 2>/dev/null"));
    VideoIndex index;
    std::string frames;
    std::getline(fields, index.frameRate, ',');
    std::getline(fields, frames);
    // -1 means that no count was printed; a printed "N/A" becomes 0 through atoll.
    index.frames = frames.empty() ? -1 : std::atoll(frames.c_str());
    return index;
}

// Two ffprobe runs: the first lists packets undecoded, the second decodes the pictures. Decode
// times are in ticks of the stream's time base, presentation times in seconds, so the two lists
// cannot be compared with each other.
PictureTimes ReadPictureTimes(const std::string& path)
{
    PictureTimes times;
    std::stringstream packets(testnet::RunCommand(
        "ffprobe -v error -select_streams v:0 -show_entries packet=dts -of csv=p=0 '" + path +
        "' 2>/dev/null"));
    std::string line;
    // Side data comes out as lines of their own, empty in this form.
    while (std::getline(packets, line)) {
        if (!line.empty()) {
            times.packetDts.push_back(std::atoll(line.c_str()));
        }
    }
    // Decoder messages go to a file beside the input, apart from the times on standard output; the
    // input's folder must therefore be writable.
    const std::string errors = path + ".probe-errors";
    std::stringstream frames(testnet::RunCommand(
        "ffprobe -v error -select_streams v:0 -show_entries frame=best_effort_timestamp_time "
        "-of csv=p=0 '" +
        path + "' 2>'" + errors + "'"));
    while (std::getline(frames, line)) {
        if (!line.empty()) {
            // A picture without a time keeps its place as NaN, so the list's size still equals the
            // number of pictures.
            times.framePts.push_back(line == "N/A" ? std::nan("") : std::atof(line.c_str()));
        }
    }
    times.log = testnet::RunCommand("cat '" + errors + "'");
    std::remove(errors.c_str());
    times.cleanDecode = times.log.empty();
    return times;
}

// Reads just one packet, whose flags begin with K for a key picture. A file without video gives
// empty output and so false.
bool StartsWithKeyPicture(const std::string& path)
{
    const std::string flags = testnet::RunCommand(
        "ffprobe -v error -select_streams v:0 -read_intervals '%+#1' -show_entries packet=flags "
        "-of csv=p=0 '" +
        path + "' 2>/dev/null");
    return !flags.empty() && flags[0] == 'K';
}

double LengthSeconds(const std::string& path)
{
    const std::string length = testnet::RunCommand(
        "ffprobe -v error -show_entries format=duration -of csv=p=0 '" + path + "' 2>/dev/null");
    // Empty output or "N/A" gives -1, which no real length can be mistaken for.
    return length.empty() || length[0] == 'N' ? -1.0 : std::atof(length.c_str());
}

// Counts decoded samples instead of believing a declared duration: 24000 samples at 8000 Hz make
// 3.0 seconds.
double SoundSeconds(const std::string& path)
{
    const std::string probe = "ffprobe -v error -select_streams a:0 -of csv=p=0 ";
    const double rate = std::atof(
        testnet::RunCommand(probe + "-show_entries stream=sample_rate '" + path + "' 2>/dev/null")
            .c_str());
    // Without a sound stream the output is empty and the rate 0, so this also prevents a division
    // by zero.
    if (rate <= 0.0)
        return 0.0;
    std::stringstream lines(
        testnet::RunCommand(probe + "-show_entries frame=nb_samples '" + path + "' 2>/dev/null"));
    double samples = 0.0;
    std::string line;
    while (std::getline(lines, line))
        samples += std::atof(line.c_str());
    return samples / rate;
}

std::string DisplayAspect(const std::string& path)
{
    // A transport stream lists the stream again under its program.
    std::stringstream lines(testnet::RunCommand(
        "ffprobe -v error -select_streams v:0 -show_entries stream=display_aspect_ratio "
        "-of csv=p=0 '" +
        path + "' 2>/dev/null"));
    std::string aspect;
    std::getline(lines, aspect);
    return aspect;
}

// The video start comes first, the sound start second, and -1 marks a stream that is absent. Any
// type other than video lands in the second value, and a later line overwrites an earlier one.
std::pair<double, double> StartTimes(const std::string& path)
{
    std::stringstream lines(testnet::RunCommand(
        "ffprobe -v error -show_entries stream=codec_type,start_time -of csv=p=0 '" + path +
        "' 2>/dev/null"));
    std::pair<double, double> starts{-1.0, -1.0};
    std::string line;
    while (std::getline(lines, line)) {
        std::stringstream fields(line);
        std::string type;
        std::string start;
        std::getline(fields, type, ',');
        std::getline(fields, start, ',');
        (type == "video" ? starts.first : starts.second) = std::atof(start.c_str());
    }
    return starts;
}

namespace {

// Compared with a picture's average luma, which runs from 0 to 255 for 8-bit pictures.
constexpr double kBright = 128.0;
constexpr double kPairWithin = 0.5;  // seconds between a flash and its beep, at most

// The presentation times of the pictures that turn bright after a dark one.
std::vector<double> FlashTimes(const std::string& path)
{
    // The filters report through ffmpeg's log on standard error, hence 2>&1; -copyts keeps the
    // file's own timestamps, so these times and the beeps' share one scale.
    std::stringstream lines(testnet::RunCommand(
        "ffmpeg -hide_banner -nostdin -copyts -i '" + path +
        "' -an -vf 'signalstats,metadata=print:key=lavfi.signalstats.YAVG' -f null - 2>&1"));
    const std::regex time("pts_time:([-0-9.e]+)");
    const std::regex luma("YAVG=([0-9.]+)");
    std::vector<double> flashes;
    double when = 0.0;
    double last = 0.0;
    std::string line;
    std::smatch match;
    while (std::getline(lines, line)) {
        if (std::regex_search(line, match, time)) {
            when = std::atof(match[1].str().c_str());
        } else if (std::regex_search(line, match, luma)) {
            const double value = std::atof(match[1].str().c_str());
            // Only the step from dark to bright counts: averages of 16, 235, 235, 16 give one
            // flash, at the second picture. As `last` starts at 0, a bright first picture counts
            // too.
            if (value > kBright && last <= kBright) {
                flashes.push_back(when);
            }
            last = value;
        }
    }
    return flashes;
}

// The times the sound starts after a silence.
std::vector<double> BeepTimes(const std::string& path)
{
    std::stringstream lines(
        testnet::RunCommand("ffmpeg -hide_banner -nostdin -copyts -i '" + path +
                            "' -vn -af 'silencedetect=n=-30dB:d=0.1' -f null - 2>&1"));
    // A silence ends where sound begins. It must have lasted 0.1 s below -30 dB to be reported, so
    // sound that runs from the very start yields no time.
    const std::regex end("silence_end: ([-0-9.e]+)");
    std::vector<double> beeps;
    std::string line;
    std::smatch match;
    while (std::getline(lines, line)) {
        if (std::regex_search(line, match, end)) {
            beeps.push_back(std::atof(match[1].str().c_str()));
        }
    }
    return beeps;
}

}  // namespace

// Every flash is kept, with NaN for its distance when no beep is near enough, so a missing sound
// does not hide the picture.
std::vector<Flash> Flashes(const std::string& path)
{
    const std::vector<double> beeps = BeepTimes(path);
    std::vector<Flash> flashes;
    for (const double shown : FlashTimes(path)) {
        Flash flash{shown, std::numeric_limits<double>::quiet_NaN()};
        for (const double beep : beeps) {
            // Takes the first beep less than half a second away on either side, not the nearest.
            // The distance is signed: a flash at 2.00 and a beep at 2.04 give 0.04, and a beep
            // ahead of its picture gives a negative value.
            if (std::fabs(beep - shown) < kPairWithin) {
                flash.toBeep = beep - shown;
                break;
            }
        }
        flashes.push_back(flash);
    }
    return flashes;
}

// Averages the paired flashes only: 0.04, 0.02 and one NaN give 0.03. With no pair at all the
// result is NaN, which callers must test for, since comparisons with it are false.
double FlashToBeep(const std::string& path)
{
    double sum = 0.0;
    int pairs = 0;
    for (const Flash& flash : Flashes(path)) {
        if (!std::isnan(flash.toBeep)) {
            sum += flash.toBeep;
            ++pairs;
        }
    }
    return pairs > 0 ? sum / pairs : std::numeric_limits<double>::quiet_NaN();
}

// An empty list can mean a file that did not open as well as one without video.
std::vector<std::vector<uint8_t>> VideoPackets(const std::string& path)
{
    std::vector<std::vector<uint8_t>> packets;
    trevox::OpenedSource opened;
    if (trevox::OpenFileSource(path, opened) != 0) {
        return packets;
    }
    AVPacket* packet = av_packet_alloc();
    bool video = false;
    while (opened.source->ReadPacket(packet, video) == 0) {
        if (video) {
            // The bytes are copied because the unref below gives up the packet's data.
            packets.emplace_back(packet->data, packet->data + packet->size);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return packets;
}

}  // namespace convertkit
