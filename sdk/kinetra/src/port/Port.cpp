#include "port/Port.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <utility>

extern "C" {
#include <libavformat/avformat.h>
}

#include "decode/VideoDecoder.h"
#include "input/Demuxer.h"
#include "input/FileByteSource.h"
#include "input/RtpIngest.h"
#include "input/StreamBuffer.h"
#include "media/MediaHeaderReader.h"
#include "play/FrameIndex.h"
#include "play/IndexBuilder.h"
#include "play/Player.h"
#include "port/PortTable.h"
#include "sound/SoundMixer.h"

namespace kinetra {
namespace {

constexpr uint32_t kDefaultStreamBuffer = 6144000;
constexpr uint32_t kMinStreamBuffer = 256 * 1024;
constexpr uint32_t kMaxStreamBuffer = 64 * 1024 * 1024;
// The first bytes of a file whose pictures the opening reads to measure it before its index is
// read: a few seconds of a camera's recording, read in a few milliseconds.
constexpr int64_t kOpeningLook = 4 * 1024 * 1024;
// How far the container's length may stray from the one the first pictures' bytes give before it
// is no longer believed: more than a recording's bit rate varies, less than any leap of its clock.
constexpr double kFarOff = 4.0;

// The demuxer that a media header names; empty lets libavformat probe.
std::string FormatOf(const MediaHeader& header)
{
    switch (header.systemFormat) {
        case SYSTEM_MPEG2_PS:
            return "mpeg";
        case SYSTEM_MPEG2_TS:
            return "mpegts";
        case SYSTEM_NATIVE:
            // A block stream is read as the pictures' elementary stream, which its group and
            // block headers and its sound only interrupt. A probe of its first bytes refuses it
            // whenever those headers outnumber the parameter sets there (a small first picture),
            // so the same recording opened or not depending on how it was encoded.
            if (header.videoCodec == VIDEO_H264) {
                return "h264";
            }
            return header.videoCodec == VIDEO_H265 ? "hevc" : std::string();
        default:
            return std::string();
    }
}

bool ReadHeaderOf(const char* path, MediaHeader& header)
{
    std::ifstream in(path, std::ios::binary);
    uint8_t bytes[MEDIA_HEADER_SIZE];
    return in.read(reinterpret_cast<char*>(bytes), sizeof bytes) &&
           media::ReadMediaHeader(bytes, sizeof bytes, header);
}

int64_t NowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The index read every picture's time stamp, so its length holds where the container's falls
// short: a stream without a container (a recorder's block stream, raw H.264) states none, a program
// stream's ends at its last time stamp, which the last pictures may lack, and a file still being
// written has grown since it was opened. Where the stamps jump, the container's length spans the
// jump and only the index's counts the pictures. Before the index is read, the opening's measure.
int64_t LengthMs(const OpenedMedium& medium, const FrameIndex* index)
{
    if (index == nullptr) {
        return medium.openingMs;
    }
    return index->StampsJumped() ? index->LengthMs()
                                 : std::max(medium.durationMs, index->LengthMs());
}

// How long a file lasts before its index is read: a caller shows it from the opening on (a
// player's time label and progress bar), so it must be the media's, not the container's span of
// time stamps, which for a file whose stamps leap (a camera's clock set, a damaged recorder) spans
// hours for seconds of pictures. The pictures of the file's first bytes, read as the index reads
// them, tell: a file that ends there is measured as its index will be; one whose stamps leap there
// or whose container's span is far from the length its bytes give at the pace of those pictures
// is measured by that pace; otherwise the container's span holds.
void MeasureOpening(OpenedMedium& medium, const IndexBuilder::Glance& glance)
{
    medium.openingMs = medium.durationMs;
    medium.openingPictures = 0;
    if (!glance.index) {
        return;
    }
    if (glance.whole) {
        medium.openingMs = LengthMs(medium, glance.index.get());
        medium.openingPictures = glance.index->Count();
        return;
    }
    if (glance.bytes <= 0 || glance.index->LengthMs() <= 0) {
        return;
    }
    const double byBytes = static_cast<double>(glance.index->LengthMs()) *
                           static_cast<double>(glance.size) / static_cast<double>(glance.bytes);
    const double container = static_cast<double>(medium.durationMs);
    if (glance.index->StampsJumped() || container > kFarOff * byBytes ||
        container * kFarOff < byBytes) {
        medium.openingMs = std::llround(byBytes);
    }
}

// A broken-down time with the milliseconds of `ms`.
KNTR4_SYSTEM_TIME SystemTimeOf(const std::tm& calendar, int64_t ms)
{
    return {calendar.tm_year + 1900,
            calendar.tm_mon + 1,
            calendar.tm_mday,
            calendar.tm_hour,
            calendar.tm_min,
            calendar.tm_sec,
            static_cast<int32_t>(ms % 1000)};
}

}  // namespace

Port::Port(int32_t number)
    : m_number(number),
      m_callbacks(std::make_shared<PortCallbacks>()),
      m_settings(std::make_shared<PortSettings>())
{
}

Port::~Port()
{
    Release();
}

uint32_t Port::Release()
{
    if (OnOwnThread()) {
        return KNTR4_ERR_ORDER;
    }
    std::lock_guard<std::mutex> control(m_control);
    CloseMedium(Which::Any);
    m_callbacks->Clear();
    m_settings->Reset();
    SoundMixer::Instance().Reset(m_number);
    std::lock_guard<std::mutex> lock(m_state);
    m_mode = KNTR4_STREAM_FILE;
    m_hardware = false;
    m_surface = nullptr;
    m_lastError = KNTR4_ERR_NONE;
    return KNTR4_ERR_NONE;
}

bool Port::OnOwnThread() const
{
    std::lock_guard<std::mutex> lock(m_state);
    return (m_player && m_player->IsPlayThread()) ||
           (m_medium && m_medium->indexer && m_medium->indexer->IsWorkerThread());
}

uint32_t Port::ChangeDisplay(const std::function<uint32_t(DisplaySettings&)>& change)
{
    const uint32_t code = m_settings->ChangeDisplay(change);
    const std::shared_ptr<Player> player = CurrentPlayer();
    // The play thread (a draw callback) holds the rendering itself.
    if (code == KNTR4_ERR_NONE && player && !player->IsPlayThread()) {
        player->SettleRendering();
    }
    return code;
}

std::shared_ptr<Player> Port::CurrentPlayer() const
{
    std::lock_guard<std::mutex> lock(m_state);
    return m_player;
}

uint32_t Port::SetStreamOpenMode(uint32_t mode)
{
    if (mode != KNTR4_STREAM_REALTIME && mode != KNTR4_STREAM_FILE) {
        return KNTR4_ERR_PARAM;
    }
    std::lock_guard<std::mutex> lock(m_state);
    if (m_medium) {
        return KNTR4_ERR_ORDER;
    }
    m_mode = mode;
    return KNTR4_ERR_NONE;
}

uint32_t Port::OpenFile(const char* path)
{
    if (path == nullptr || *path == '\0') {
        return KNTR4_ERR_PARAM;
    }
    if (OnOwnThread()) {
        return KNTR4_ERR_ORDER;
    }
    std::lock_guard<std::mutex> control(m_control);
    CloseMedium(Which::Any);
    auto medium = std::make_unique<OpenedMedium>();
    medium->path = path;
    MediaHeader header;
    if (ReadHeaderOf(path, header)) {
        medium->startOffset = MEDIA_HEADER_SIZE;
        medium->formatName = FormatOf(header);
    }
    std::shared_ptr<ByteSource> source = FileByteSource::Open(path, medium->startOffset);
    if (!source) {
        return KNTR4_ERR_OPEN;
    }
    uint32_t error = KNTR4_ERR_NONE;
    medium->demuxer = Demuxer::Open(source, medium->formatName, false, error);
    if (!medium->demuxer && !medium->formatName.empty()) {
        // The header named another format than the bytes hold: trust the bytes.
        medium->formatName.clear();
        source = FileByteSource::Open(path, medium->startOffset);
        medium->demuxer = source ? Demuxer::Open(source, "", false, error) : nullptr;
    }
    if (!medium->demuxer) {
        return error;
    }
    if (medium->demuxer->IsStillPicture()) {
        return KNTR4_ERR_FORMAT;
    }
    medium->demuxer->SetAudioFormat(static_cast<int>(header.audioSampleRate), header.audioChannels);
    const Demuxer& demuxer = *medium->demuxer;
    medium->durationMs = demuxer.DurationMs();
    medium->frameRate = demuxer.FrameRate();
    medium->recorderStartUs = demuxer.CreationTimeUs();
    if (demuxer.VideoStream() != nullptr) {
        medium->width = demuxer.VideoStream()->codecpar->width;
        medium->height = demuxer.VideoStream()->codecpar->height;
        medium->indexer = std::make_unique<IndexBuilder>(
            medium->path, medium->startOffset, medium->formatName, demuxer.ProbedVideo(),
            [this] { OnIndexBuilt(); }, PortTable::Instance().GetIndexGate());
        MeasureOpening(*medium, medium->indexer->Look(*medium->demuxer, kOpeningLook));
    } else {
        medium->openingMs = medium->durationMs;
    }
    std::lock_guard<std::mutex> lock(m_state);
    m_medium = std::move(medium);
    m_indexNotified = false;
    m_indexHeldBack = false;
    // Started once the medium is in place, so that a quick index finds it.
    if (m_medium->indexer) {
        m_medium->indexer->Start();
    }
    return KNTR4_ERR_NONE;
}

uint32_t Port::CloseFile()
{
    if (OnOwnThread()) {
        return KNTR4_ERR_ORDER;
    }
    std::lock_guard<std::mutex> control(m_control);
    return CloseMedium(Which::File);
}

uint32_t Port::CloseStream()
{
    if (OnOwnThread()) {
        return KNTR4_ERR_ORDER;
    }
    std::lock_guard<std::mutex> control(m_control);
    return CloseMedium(Which::Any);
}

// Control lock held. A port with nothing open closes without complaint; closing a file on a
// stream port (or the reverse) is refused.
uint32_t Port::CloseMedium(Which which)
{
    std::unique_ptr<OpenedMedium> medium;
    {
        std::lock_guard<std::mutex> lock(m_state);
        if (m_medium && which != Which::Any && m_medium->isStream != (which == Which::Stream)) {
            return KNTR4_ERR_ORDER;
        }
    }
    StopPlayer();
    {
        std::lock_guard<std::mutex> lock(m_state);
        medium = std::move(m_medium);
    }
    if (medium && medium->indexer) {
        medium->indexer->Cancel();
    }
    // A fisheye view belongs to the medium it was chosen for; the next one starts as plain video.
    m_settings->ChangeDisplay([](DisplaySettings& settings) {
        settings.fisheye = FisheyeSetting();
        return static_cast<uint32_t>(KNTR4_ERR_NONE);
    });
    return KNTR4_ERR_NONE;
}

uint32_t Port::OpenStream(const uint8_t* header, uint32_t size, uint32_t bufferSize)
{
    MediaHeader parsed;
    if (header == nullptr || size < MEDIA_HEADER_SIZE ||
        !media::ReadMediaHeader(header, size, parsed)) {
        return KNTR4_ERR_PARAM;
    }
    const uint32_t code = parsed.systemFormat != SYSTEM_RTP
                              ? OpenStreamWith(FormatOf(parsed), nullptr, bufferSize)
                              : OpenRtpStream(RtpIngest::FromHeader(parsed), bufferSize);
    std::lock_guard<std::mutex> lock(m_state);
    if (code == KNTR4_ERR_NONE && m_medium) {
        m_medium->audioSampleRate = static_cast<int>(parsed.audioSampleRate);
        m_medium->audioChannels = parsed.audioChannels;
    }
    return code;
}

uint32_t Port::OpenStreamFromSdp(const char* sdp, size_t length, uint32_t bufferSize)
{
    if (sdp == nullptr || length == 0) {
        return KNTR4_ERR_PARAM;
    }
    return OpenRtpStream(RtpIngest::FromSdp(sdp, length), bufferSize);
}

// RTP packets reach the demuxer as our program stream, which the ingest writes.
uint32_t Port::OpenRtpStream(std::shared_ptr<RtpIngest> rtp, uint32_t bufferSize)
{
    if (!rtp) {
        return KNTR4_ERR_FORMAT;
    }
    return OpenStreamWith("mpeg", std::move(rtp), bufferSize);
}

uint32_t Port::OpenStreamWith(const std::string& formatName, std::shared_ptr<RtpIngest> rtp,
                              uint32_t bufferSize)
{
    if (OnOwnThread()) {
        return KNTR4_ERR_ORDER;
    }
    std::lock_guard<std::mutex> control(m_control);
    CloseMedium(Which::Any);
    auto medium = std::make_unique<OpenedMedium>();
    medium->isStream = true;
    medium->formatName = formatName;
    medium->rtp = std::move(rtp);
    medium->bufferSize = bufferSize == 0
                             ? kDefaultStreamBuffer
                             : std::clamp(bufferSize, kMinStreamBuffer, kMaxStreamBuffer);
    medium->buffer = std::make_shared<StreamBuffer>(medium->bufferSize);
    medium->recorderStartUs = NowUs();
    std::lock_guard<std::mutex> lock(m_state);
    medium->realTime = m_mode == KNTR4_STREAM_REALTIME;
    m_medium = std::move(medium);
    return KNTR4_ERR_NONE;
}

uint32_t Port::InputData(const uint8_t* data, uint32_t size)
{
    if (data == nullptr && size != 0) {
        return KNTR4_ERR_PARAM;
    }
    std::shared_ptr<StreamBuffer> buffer;
    std::shared_ptr<RtpIngest> rtp;
    {
        std::lock_guard<std::mutex> lock(m_state);
        if (!m_medium || !m_medium->isStream) {
            return KNTR4_ERR_ORDER;
        }
        buffer = m_medium->buffer;
        rtp = m_medium->rtp;
    }
    if (size == 0) {
        // The sender's stream is complete: what the buffer holds plays out, then the end shows.
        buffer->Finish();
        return KNTR4_ERR_NONE;
    }
    if (rtp) {
        return rtp->Input(data, size, *buffer);
    }
    return buffer->Push(data, size) ? KNTR4_ERR_NONE : KNTR4_ERR_BUFFER_FULL;
}

uint32_t Port::SetDecodeEngine(uint32_t engine)
{
    if (engine > 1) {
        return KNTR4_ERR_PARAM;
    }
    if (engine == 1 && !VideoDecoder::HardwareAvailable()) {
        return KNTR4_ERR_NO_DEVICE;
    }
    std::lock_guard<std::mutex> lock(m_state);
    m_hardware = engine == 1;
    return KNTR4_ERR_NONE;
}

bool Port::IsHardwareDecoding() const
{
    const std::shared_ptr<Player> player = CurrentPlayer();
    return player && player->IsHardware();
}

uint32_t Port::StartPlayer(media::VideoSurface* surface, bool reverse, bool paused)
{
    Player::Setup setup;
    {
        std::lock_guard<std::mutex> lock(m_state);
        if (!m_medium) {
            return KNTR4_ERR_ORDER;
        }
        setup.port = m_number;
        setup.callbacks = m_callbacks;
        setup.settings = m_settings;
        setup.stepBack = &PortTable::Instance().StepBack();
        setup.stepGate = PortTable::Instance().GetStepGate();
        setup.seekGate = PortTable::Instance().GetSeekGate();
        setup.restartGate = PortTable::Instance().GetRestartGate();
        setup.realTime = m_medium->realTime;
        setup.hardware = m_hardware;
        setup.sound = [number = m_number](const AudioBlock& block) {
            SoundMixer::Instance().Push(number, block);
        };
        setup.soundCut = [number = m_number] { SoundMixer::Instance().Flush(number); };
        if (m_medium->isStream) {
            setup.stream = m_medium->buffer;
            setup.streamFormat = m_medium->formatName;
            setup.audioSampleRate = m_medium->audioSampleRate;
            setup.audioChannels = m_medium->audioChannels;
        } else {
            setup.demuxer = m_medium->demuxer;
            IndexBuilder* indexer = m_medium->indexer.get();
            setup.index = [indexer] { return indexer != nullptr ? indexer->Index() : nullptr; };
            setup.started = [this] { OnIndexBuilt(); };
            // The first picture of a play comes before the index is read: the index serves steps,
            // seeks and the length, which can wait that long, and reading the whole file beside
            // the decoder would take the cores the picture needs.
            if (indexer != nullptr && !paused && !indexer->Index()) {
                indexer->Hold();
                setup.firstPictureDone = [indexer] { indexer->Release(); };
            }
        }
    }
    auto player = std::make_shared<Player>(std::move(setup));
    {
        std::lock_guard<std::mutex> lock(m_state);
        m_player = player;
        m_surface = surface;
        m_indexHeldBack = false;
    }
    player->Start(surface, reverse, paused);
    return KNTR4_ERR_NONE;
}

// Control lock held. Joins the play thread and waits out a running file-index callback, so that no
// callback of this port runs once it returns.
void Port::StopPlayer()
{
    std::shared_ptr<Player> player;
    std::shared_ptr<StreamBuffer> played;
    {
        std::lock_guard<std::mutex> lock(m_state);
        player = std::move(m_player);
        m_indexHeldBack = true;
        if (player && m_medium && m_medium->buffer) {
            // The play thread may wait in its buffer for data that never comes: closing it wakes
            // the thread. Data from now on goes to a fresh buffer for the next play.
            played = std::exchange(m_medium->buffer,
                                   std::make_shared<StreamBuffer>(m_medium->bufferSize));
        }
    }
    if (played) {
        // Stopping first: the end of data that the close causes must not read as the medium's end.
        player->RequestStop();
        played->Close();
    }
    {
        std::lock_guard<std::mutex> gate(m_refGate);
    }
    if (!player) {
        return;
    }
    player->Shutdown();
    std::lock_guard<std::mutex> lock(m_state);
    if (m_medium && m_medium->demuxer) {
        m_medium->demuxer->Rewind();
    }
}

void Port::OnIndexBuilt()
{
    std::lock_guard<std::mutex> gate(m_refGate);
    {
        std::lock_guard<std::mutex> lock(m_state);
        if (!m_medium || !m_medium->indexer || !m_medium->indexer->Index() || m_indexNotified) {
            return;
        }
        if (m_indexHeldBack) {
            return;  // stopped: the next start delivers it
        }
        m_indexNotified = true;
    }
    const CallbackSet callbacks = m_callbacks->Snapshot();
    if (callbacks.fileRef.fn != nullptr) {
        callbacks.fileRef.fn(m_number, callbacks.fileRef.user);
    }
}

uint32_t Port::Play(media::VideoSurface* surface)
{
    if (OnOwnThread()) {
        return KNTR4_ERR_ORDER;
    }
    std::lock_guard<std::mutex> control(m_control);
    if (const std::shared_ptr<Player> player = CurrentPlayer()) {
        player->Play(surface, false);
        std::lock_guard<std::mutex> lock(m_state);
        m_surface = surface;
        return KNTR4_ERR_NONE;
    }
    return StartPlayer(surface, false, false);
}

uint32_t Port::ReversePlay()
{
    if (OnOwnThread()) {
        return KNTR4_ERR_ORDER;
    }
    std::lock_guard<std::mutex> control(m_control);
    uint32_t frames = 0;
    media::VideoSurface* surface = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_state);
        if (!m_medium) {
            return KNTR4_ERR_ORDER;
        }
        if (m_medium->isStream) {
            return KNTR4_ERR_NOT_SUPPORTED;
        }
        if (!m_medium->indexer || !m_medium->indexer->Index()) {
            return KNTR4_ERR_NO_INDEX;
        }
        frames = m_medium->indexer->Index()->Count();
        surface = m_surface;
    }
    std::shared_ptr<Player> player = CurrentPlayer();
    if (!player) {
        // From a stop, backward play starts at the last picture.
        const uint32_t started = StartPlayer(surface, true, true);
        player = CurrentPlayer();
        if (started != KNTR4_ERR_NONE || !player || frames == 0) {
            return started != KNTR4_ERR_NONE ? started : KNTR4_ERR_FORMAT;
        }
        const uint32_t sought = player->Execute(Player::Command::SeekFrame, frames - 1);
        if (sought != KNTR4_ERR_NONE) {
            return sought;
        }
    }
    player->Play(surface, true);
    return KNTR4_ERR_NONE;
}

uint32_t Port::Pause(bool pause)
{
    const std::shared_ptr<Player> player = CurrentPlayer();
    if (!player) {
        return KNTR4_ERR_ORDER;
    }
    player->Pause(pause);
    return KNTR4_ERR_NONE;
}

uint32_t Port::Stop()
{
    if (OnOwnThread()) {
        return KNTR4_ERR_ORDER;
    }
    std::lock_guard<std::mutex> control(m_control);
    {
        std::lock_guard<std::mutex> lock(m_state);
        if (!m_medium) {
            return KNTR4_ERR_ORDER;
        }
    }
    StopPlayer();
    return KNTR4_ERR_NONE;
}

uint32_t Port::ChangeSpeed(int step)
{
    const std::shared_ptr<Player> player = CurrentPlayer();
    if (!player) {
        return KNTR4_ERR_ORDER;
    }
    return player->ChangeSpeed(step) ? KNTR4_ERR_NONE : KNTR4_ERR_ORDER;
}

uint32_t Port::StepForward()
{
    if (OnOwnThread()) {
        return KNTR4_ERR_ORDER;
    }
    std::shared_ptr<Player> player;
    {
        std::lock_guard<std::mutex> control(m_control);
        if (!CurrentPlayer()) {
            media::VideoSurface* surface = nullptr;
            {
                std::lock_guard<std::mutex> lock(m_state);
                surface = m_surface;
            }
            const uint32_t started = StartPlayer(surface, false, true);
            if (started != KNTR4_ERR_NONE) {
                return started;
            }
        }
        player = CurrentPlayer();
    }
    // Waited for outside the control lock, as a step back is.
    return player->Execute(Player::Command::StepForward);
}

uint32_t Port::StepBack()
{
    if (OnOwnThread()) {
        return KNTR4_ERR_ORDER;
    }
    std::shared_ptr<Player> player;
    {
        std::lock_guard<std::mutex> control(m_control);
        player = CurrentPlayer();
    }
    // Waited for outside the control lock: a step back may decode a long group, and a stop or a
    // close meanwhile gives the step up at once instead of waiting behind that lock for it.
    return player ? player->Execute(Player::Command::StepBack) : KNTR4_ERR_ORDER;
}

uint32_t Port::Refresh(int region)
{
    if (OnOwnThread()) {
        return KNTR4_ERR_ORDER;
    }
    const std::shared_ptr<Player> player = CurrentPlayer();
    if (!player) {
        return KNTR4_ERR_ORDER;
    }
    if (region == 1 && !m_settings->Display().regions[1].enabled) {
        return KNTR4_ERR_ORDER;  // no overview to show it in
    }
    return player->Refresh(region) ? KNTR4_ERR_NONE : KNTR4_ERR_NO_PICTURE;
}

uint32_t Port::SeekFrame(uint32_t number)
{
    if (OnOwnThread()) {
        return KNTR4_ERR_ORDER;
    }
    std::shared_ptr<Player> player;
    {
        std::lock_guard<std::mutex> control(m_control);
        uint32_t total = 0;
        if (TotalFrames(total) == KNTR4_ERR_NONE && number >= total) {
            return KNTR4_ERR_PARAM;
        }
        player = CurrentPlayer();
    }
    // Waited for outside the control lock, as a step is: a stop, a close or a newer seek
    // meanwhile gives the seek up.
    return player ? player->Execute(Player::Command::SeekFrame, number) : KNTR4_ERR_ORDER;
}

uint32_t Port::SeekMs(uint32_t ms)
{
    if (OnOwnThread()) {
        return KNTR4_ERR_ORDER;
    }
    std::shared_ptr<Player> player;
    {
        std::lock_guard<std::mutex> control(m_control);
        int64_t duration = 0;
        if (FileTimeMs(duration) == KNTR4_ERR_NONE && duration > 0 && ms > duration) {
            return KNTR4_ERR_PARAM;
        }
        player = CurrentPlayer();
    }
    return player ? player->Execute(Player::Command::SeekMs, ms) : KNTR4_ERR_ORDER;
}

uint32_t Port::FileTimeMs(int64_t& ms) const
{
    std::lock_guard<std::mutex> lock(m_state);
    if (!m_medium) {
        return KNTR4_ERR_ORDER;
    }
    if (m_medium->isStream) {
        return KNTR4_ERR_NOT_SUPPORTED;
    }
    const std::shared_ptr<const FrameIndex> index =
        m_medium->indexer ? m_medium->indexer->Index() : nullptr;
    ms = LengthMs(*m_medium, index.get());
    return KNTR4_ERR_NONE;
}

uint32_t Port::TotalFrames(uint32_t& frames) const
{
    std::lock_guard<std::mutex> lock(m_state);
    if (!m_medium) {
        return KNTR4_ERR_ORDER;
    }
    if (m_medium->isStream) {
        return KNTR4_ERR_NOT_SUPPORTED;
    }
    const std::shared_ptr<const FrameIndex> index =
        m_medium->indexer ? m_medium->indexer->Index() : nullptr;
    if (index) {
        frames = index->Count();
    } else if (m_medium->openingPictures > 0) {
        frames = m_medium->openingPictures;
    } else {
        frames =
            static_cast<uint32_t>(std::lround(m_medium->openingMs * m_medium->frameRate / 1000.0));
    }
    return KNTR4_ERR_NONE;
}

uint32_t Port::PlayedMs(int64_t& ms) const
{
    const std::shared_ptr<Player> player = CurrentPlayer();
    if (!player) {
        return KNTR4_ERR_ORDER;
    }
    ms = player->CurrentNumber() < 0 ? 0 : std::max<int64_t>(0, player->CurrentStampMs());
    return KNTR4_ERR_NONE;
}

uint32_t Port::CurrentFrame(uint32_t& number) const
{
    const std::shared_ptr<Player> player = CurrentPlayer();
    if (!player) {
        return KNTR4_ERR_ORDER;
    }
    number = player->CurrentNumber() < 0 ? 0 : static_cast<uint32_t>(player->CurrentNumber());
    return KNTR4_ERR_NONE;
}

std::shared_ptr<const Picture> Port::ShownView() const
{
    const std::shared_ptr<Player> player = CurrentPlayer();
    return player ? player->ShownView() : nullptr;
}

std::shared_ptr<const Picture> Port::ShownPicture() const
{
    const std::shared_ptr<Player> player = CurrentPlayer();
    return player ? player->Shown() : nullptr;
}

uint32_t Port::PictureSize(int32_t& width, int32_t& height) const
{
    if (const PicturePtr shown = ShownPicture()) {
        width = shown->width;
        height = shown->height;
        return KNTR4_ERR_NONE;
    }
    std::lock_guard<std::mutex> lock(m_state);
    if (!m_medium) {
        return KNTR4_ERR_ORDER;
    }
    if (m_medium->width <= 0 || m_medium->height <= 0) {
        return KNTR4_ERR_NO_PICTURE;
    }
    width = m_medium->width;
    height = m_medium->height;
    return KNTR4_ERR_NONE;
}

uint32_t Port::RecorderTime(KNTR4_SYSTEM_TIME& out) const
{
    // The recording's own clock first; it is the recorder's calendar, kept without a zone.
    if (const PicturePtr shown = ShownPicture(); shown && shown->recorderMs >= 0) {
        const std::time_t seconds = static_cast<std::time_t>(shown->recorderMs / 1000);
        std::tm calendar{};
        if (gmtime_r(&seconds, &calendar) == nullptr) {
            return KNTR4_ERR_NO_TIME;
        }
        out = SystemTimeOf(calendar, shown->recorderMs);
        return KNTR4_ERR_NONE;
    }
    int64_t startUs = 0;
    {
        std::lock_guard<std::mutex> lock(m_state);
        if (!m_medium) {
            return KNTR4_ERR_ORDER;
        }
        startUs = m_medium->recorderStartUs;
    }
    if (startUs <= 0) {
        return KNTR4_ERR_NO_TIME;
    }
    int64_t playedMs = 0;
    PlayedMs(playedMs);
    const int64_t totalMs = startUs / 1000 + playedMs;
    const std::time_t seconds = static_cast<std::time_t>(totalMs / 1000);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) {
        return KNTR4_ERR_NO_TIME;
    }
    out = SystemTimeOf(local, totalMs);
    return KNTR4_ERR_NONE;
}

uint32_t Port::KeyFramePos(uint32_t value, uint32_t type, bool next, KNTR4_KEYFRAME_POS& pos) const
{
    std::lock_guard<std::mutex> lock(m_state);
    if (!m_medium || m_medium->isStream) {
        return KNTR4_ERR_ORDER;
    }
    const std::shared_ptr<const FrameIndex> index =
        m_medium->indexer ? m_medium->indexer->Index() : nullptr;
    if (!index || index->Count() == 0) {
        return KNTR4_ERR_NO_INDEX;
    }
    uint32_t number = value;
    if (type == KNTR4_BY_FRAMETIME) {
        number = index->Times().NumberAtMs(value);
    } else if (type != KNTR4_BY_FRAMENUM) {
        return KNTR4_ERR_PARAM;
    }
    if (number >= index->Count()) {
        return KNTR4_ERR_PARAM;
    }
    const FrameIndex::Group* group =
        next ? index->GroupOf(index->KeyAfter(number)) : index->GroupOf(number);
    if (group == nullptr || !group->key) {
        return KNTR4_ERR_PARAM;
    }
    pos = KNTR4_KEYFRAME_POS{};
    pos.nFilePos = group->seekPos < 0 ? -1 : group->seekPos + m_medium->startOffset;
    pos.nFrameNum = group->first;
    pos.nFrameTime = static_cast<uint32_t>(index->Times().MsOf(group->first));
    return KNTR4_ERR_NONE;
}

}  // namespace kinetra
