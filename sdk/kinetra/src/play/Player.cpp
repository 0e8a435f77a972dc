#include "play/Player.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <optional>
#include <utility>

#include "input/Demuxer.h"
#include "play/PictureSource.h"
#include "play/StepGate.h"
#include "play/SyncGroups.h"
#include "port/PortSettings.h"

namespace kinetra {
namespace {

// How long a caller waits for a step or seek; a medium that takes longer is broken.
constexpr auto kCommandTimeout = std::chrono::seconds(10);
// The niceness of the play thread and of the decoder threads it starts (they inherit it). A grid
// of ports can keep every core busy decoding; the GUI thread that paints the pictures and the
// display server that shows them must still run at once, or decoded pictures are replaced before
// anyone sees them. With cores to spare the niceness changes nothing.
constexpr int kPlayNiceness = 5;

void GiveWayToTheDisplay()
{
    const auto thread = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, thread);
    // Only ever lower the priority: a host that runs niced already keeps its own setting.
    if (errno == 0 && current < kPlayNiceness) {
        setpriority(PRIO_PROCESS, thread, kPlayNiceness);
    }
}

}  // namespace

Player::Player(Setup setup)
    : m_setup(std::move(setup)), m_presenter(m_setup.port, m_setup.callbacks, m_setup.settings)
{
}

Player::~Player()
{
    Shutdown();
}

void Player::Start(media::VideoSurface* surface, bool reverse, bool paused)
{
    m_presenter.SetSurface(surface);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reverse = reverse;
        m_playing = !paused;
        m_hasSurface = surface != nullptr;
        RestartPace();
    }
    m_thread = std::thread(&Player::Run, this);
}

void Player::RequestStop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
}

void Player::Shutdown()
{
    RequestStop();
    if (m_thread.joinable() && !IsPlayThread()) {
        m_thread.join();
    }
}

void Player::Play(media::VideoSurface* surface, bool reverse)
{
    m_presenter.SetSurface(surface);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hasSurface = surface != nullptr;
        if (m_atEnd && !reverse && !m_reverse) {
            m_requests.push_back({Command::PlayOn, 0, nullptr});
        }
        if (m_atEnd && reverse != m_reverse) {
            m_atEnd = false;
        }
        m_playing = true;
        m_reverse = reverse;
        m_speedLevel = 0;
        RestartPace();
    }
    m_wake.notify_all();
}

void Player::Pause(bool pause)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_playing = !pause;
        RestartPace();
    }
    m_wake.notify_all();
    if (pause && !m_setup.stream && !IsPlayThread()) {
        Execute(Command::Settle);
    }
}

void Player::RestartPace()
{
    m_clockReset = true;
    m_restartedAt = PlayClock::Clock::now();
}

bool Player::ChangeSpeed(int step)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int level = m_speedLevel + step;
        if (level < -kMaxSpeedLevel || level > kMaxSpeedLevel) {
            return false;
        }
        m_speedLevel = level;
        RestartPace();
    }
    m_wake.notify_all();
    return true;
}

int Player::SpeedLevel() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_speedLevel;
}

uint32_t Player::Execute(Command command, int64_t value)
{
    if (IsPlayThread()) {
        return KNTR4_ERR_ORDER;  // the play thread cannot wait for itself
    }
    auto done = std::make_shared<std::promise<uint32_t>>();
    std::future<uint32_t> result = done->get_future();
    uint64_t id = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stop) {
            return KNTR4_ERR_ORDER;
        }
        id = ++m_lastRequestId;
        m_requests.push_back({command, value, done, id});
    }
    m_wake.notify_all();
    // A request that outlasts the wait is given up rather than left to land unannounced later;
    // one already showing its picture has landed, and its result comes at once.
    if (result.wait_for(kCommandTimeout) != std::future_status::ready && GiveUp(id)) {
        return KNTR4_ERR_ORDER;
    }
    return result.get();
}

bool Player::GiveUp(uint64_t id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto queued = std::find_if(m_requests.begin(), m_requests.end(),
                                     [id](const Request& request) { return request.id == id; });
    if (queued != m_requests.end()) {
        m_requests.erase(queued);
        return true;
    }
    if (m_underWay == id && !m_landing) {
        m_underWayGivenUp = true;
        return true;
    }
    return false;
}

bool Player::UnderWayGivenUp() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_underWayGivenUp;
}

bool Player::Abandoned() const
{
    return (m_seeking ? SeekGivenUp() : Stopping()) || UnderWayGivenUp();
}

bool Player::BeginLanding()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_landing = !m_underWayGivenUp;
    return m_landing;
}

void Player::Run()
{
    m_threadId = std::this_thread::get_id();
    GiveWayToTheDisplay();
    if (m_setup.started) {
        m_setup.started();
    }
    const bool ready = Prepare();
    if (!ready) {
        FirstPictureDone();
    }
    // A stop wakes a stream's demuxer with the end of its data: that is no failure.
    if (!ready && !Stopping()) {
        ReportRunTime(KNTR4_RUNTIME_PLAY,
                      m_setup.stream ? KNTR4_RUNERR_STREAM : KNTR4_RUNERR_DEMUX);
    }
    for (;;) {
        Request request{Command::Settle, 0, nullptr};
        bool haveRequest = false;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [&] {
                return m_stop || !m_requests.empty() || (ready && m_playing && !m_atEnd);
            });
            if (m_stop) {
                break;
            }
            if (!m_requests.empty()) {
                request = m_requests.front();
                m_requests.pop_front();
                haveRequest = true;
                m_underWay = request.id;
            }
        }
        if (haveRequest) {
            const uint32_t code = ready ? Perform(request) : KNTR4_ERR_FORMAT;
            if (request.done) {
                request.done->set_value(code);
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            m_underWay = 0;
            m_underWayGivenUp = false;
            m_landing = false;
            continue;
        }
        PlayStep();
    }
    FirstPictureDone();
    FailPending();
    // The id of an ended thread may be given to a new one, which is not this player's.
    m_threadId = std::thread::id();
}

bool Player::Stopping() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stop;
}

bool Player::SeekGivenUp() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stop || std::any_of(m_requests.begin(), m_requests.end(), [](const Request& request) {
               return request.command == Command::SeekFrame || request.command == Command::SeekMs;
           });
}

bool Player::Prepare()
{
    if (!m_setup.demuxer) {
        uint32_t error = 0;
        m_setup.demuxer = Demuxer::Open(m_setup.stream, m_setup.streamFormat, true, error);
        if (!m_setup.demuxer) {
            return false;
        }
        m_setup.demuxer->SetAudioFormat(m_setup.audioSampleRate, m_setup.audioChannels);
    }
    return OpenSource();
}

bool Player::OpenSource()
{
    if (m_source) {
        return true;
    }
    auto sound = [this](const AudioBlock& block) {
        const CallbackSet callbacks = m_setup.callbacks->Snapshot();
        if (callbacks.decode.fn != nullptr) {
            KNTR4_FRAME_INFO info{
                block.channels,   16, static_cast<int32_t>(block.stampMs), KNTR4_T_AUDIO16,
                block.sampleRate, 0};
            auto* data = reinterpret_cast<char*>(const_cast<int16_t*>(block.samples.data()));
            callbacks.decode.fn(m_setup.port, data,
                                static_cast<int32_t>(block.samples.size() * sizeof(int16_t)), &info,
                                callbacks.decode.user, 0);
        }
        if (m_setup.sound && SpeedLevel() == 0) {
            m_setup.sound(block);
        }
    };
    auto fallback = [this] {
        m_hardwareInUse = false;
        ReportRunTime(KNTR4_RUNTIME_ENGINE, KNTR4_RUNERR_HARD_DECODE);
    };
    m_source = std::make_unique<PictureSource>(m_setup.demuxer, m_setup.index, m_setup.hardware,
                                               sound, fallback, m_setup.settings, ExtensionEvents(),
                                               *m_setup.stepBack);
    if (!m_source->Open()) {
        m_source.reset();
        return false;
    }
    // A stop gives up the step or seek under way at its next picture: closing a window does not
    // wait for the rest of a long group to be decoded. A newer seek gives up the seek under way
    // the same way: a user who clicks the bar again wants the new place, not the old one first.
    // A step or seek whose caller stopped waiting is given up the same way.
    std::function<bool()> giveUp = [this] { return Abandoned(); };
    if (std::shared_ptr<StepGate> gate = m_setup.stepGate) {
        giveUp = [this, gate, before = giveUp] {
            if (m_steppingBack) {
                gate->Pass(before);
            }
            return before();
        };
    }
    if (std::shared_ptr<StepGate> gate = m_setup.seekGate) {
        giveUp = [this, gate, before = giveUp] {
            if (m_seeking) {
                gate->Pass(before);
            }
            return before();
        };
    }
    m_source->SetGiveUp(std::move(giveUp));
    m_hardwareInUse = m_source->IsHardware();
    return true;
}

void Player::PlayStep()
{
    bool reverse = false;
    bool reset = false;
    PlayClock::Clock::time_point restartedAt;
    bool pace = true;
    int level = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        reverse = m_reverse;
        reset = m_clockReset;
        restartedAt = m_restartedAt;
        level = m_speedLevel;
        m_clockReset = false;
        // A live stream with nothing to show it on is decoded as fast as it arrives.
        pace = !(m_setup.realTime && !m_hasSurface);
    }
    if (reset) {
        m_clock.Reset();
    }
    if (m_pending && m_pendingReverse != reverse) {
        m_pending.reset();
    }
    if (!OpenSource()) {
        ReachEnd();
        return;
    }
    if (!m_pending) {
        // Backward play steps back picture by picture: it needs every picture and their cache.
        m_source->SetExact(reverse);
        m_source->SetAudioEnabled(!reverse);
        m_pending = reverse ? m_source->Previous(m_current) : NextForward();
        m_pendingReverse = reverse;
        if (!m_pending) {
            ReachEnd();
            if (!reverse) {
                // Past the last picture the decoder, its pools and the recent pictures wait for
                // the next step, seek or play, which opens them again: their memory goes back now.
                m_flowNext.reset();
                m_source.reset();
            }
            return;
        }
        m_presenter.Prepare(m_pending);
    }
    if (reset && m_setup.restartGate) {
        m_setup.restartGate->Pass([this] { return Stopping(); });
    }
    if (pace && !WaitUntil(DueTime(*m_pending, std::ldexp(1.0, level), reverse,
                                   reset ? std::optional(restartedAt) : std::nullopt))) {
        return;
    }
    Show(m_pending);
    m_pending.reset();
}

PicturePtr Player::NextForward()
{
    if (m_flowNext) {
        return std::exchange(m_flowNext, nullptr);
    }
    PicturePtr next = m_source->Next(m_current);
    const bool flowing = m_setup.settings && m_setup.settings->Display().motionFlow == 1;
    if (!next || !flowing) {
        m_flow.Reset();
        return next;
    }
    PicturePtr between = m_flow.Between(next);
    if (!between) {
        return next;
    }
    m_flowNext = std::move(next);
    return between;
}

PlayClock::Clock::time_point Player::DueTime(
    const Picture& picture, double speed, bool reverse,
    std::optional<PlayClock::Clock::time_point> restartedAt)
{
    const int32_t group = m_setup.settings ? m_setup.settings->Display().syncGroup : -1;
    // A new group, or a restart of this port's schedule, anchors the group at this picture: as of
    // the restart, however long the picture took to decode since; a new group as of now.
    if (restartedAt) {
        m_syncRestartAt = restartedAt;
    } else if (!m_syncRestartAt && group != m_syncGroup) {
        m_syncRestartAt = PlayClock::Clock::now();
    }
    m_syncGroup = group;
    if (group < 0 || reverse || picture.recorderMs < 0) {
        return m_clock.Due(picture.stampMs, speed, reverse);
    }
    m_clock.Reset();  // this port's own schedule starts afresh when it leaves the group
    return SyncGroups::Instance().Due(group, picture.recorderMs, speed,
                                      std::exchange(m_syncRestartAt, std::nullopt));
}

bool Player::WaitUntil(PlayClock::Clock::time_point due)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const bool interrupted = m_wake.wait_until(
        lock, due, [this] { return m_stop || !m_requests.empty() || !m_playing || m_clockReset; });
    return !interrupted;
}

uint32_t Player::Perform(const Request& request)
{
    FirstPictureDone();
    if (request.command != Command::Settle && !OpenSource()) {
        return KNTR4_ERR_FORMAT;
    }
    if (m_source) {
        m_source->SetAudioEnabled(false);
        m_source->SetExact(true);
    }
    // Steps and seeks show decoded pictures only: an interpolated one waiting gives way to the
    // decoded picture after it.
    if (m_flowNext) {
        m_pending = std::exchange(m_flowNext, nullptr);
    }
    m_flow.Reset();
    PicturePtr picture;
    switch (request.command) {
        case Command::Settle:
            return KNTR4_ERR_NONE;
        case Command::StepForward:
            Pause(true);
            // A picture fetched in fast play may lie past dropped B pictures.
            picture = m_pending && !m_pendingReverse && m_pending->number == m_current + 1
                          ? m_pending
                          : m_source->Next(m_current);
            m_pending.reset();
            if (!picture) {
                return KNTR4_ERR_ORDER;
            }
            break;
        case Command::StepBack:
            Pause(true);
            m_pending.reset();
            if (m_current <= 0) {
                return KNTR4_ERR_ORDER;
            }
            m_steppingBack = true;
            picture = m_source->Previous(m_current);
            m_steppingBack = false;
            if (!picture) {
                if (Abandoned()) {
                    return KNTR4_ERR_ORDER;
                }
                return m_setup.realTime ? KNTR4_ERR_NOT_SUPPORTED : KNTR4_ERR_NO_INDEX;
            }
            break;
        case Command::PlayOn:
        case Command::SeekFrame:
        case Command::SeekMs:
            if (m_setup.realTime) {
                return KNTR4_ERR_NOT_SUPPORTED;
            }
            m_pending.reset();
            // The sound decoded ahead of the last picture belongs where play was: it is not to
            // be heard after the seek (nor at the turn of an A-B loop, which is one).
            if (m_setup.soundCut) {
                m_setup.soundCut();
            }
            if (request.command == Command::PlayOn) {
                picture = PlayOnFromEnd();
            } else {
                m_seeking = true;
                picture = request.command == Command::SeekFrame
                              ? m_source->SeekToNumber(static_cast<uint32_t>(request.value))
                              : m_source->SeekToMs(request.value);
                m_seeking = false;
            }
            if (!picture) {
                // Given up for a stop or a newer seek: the seek did not fail, it was left.
                return SeekGivenUp() || UnderWayGivenUp() ? KNTR4_ERR_ORDER : KNTR4_ERR_PARAM;
            }
            break;
    }
    // Its caller gave up waiting: the picture is not shown (a step forward finds it kept).
    if (!BeginLanding()) {
        return KNTR4_ERR_ORDER;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_atEnd = false;
        RestartPace();
    }
    Show(picture);
    return KNTR4_ERR_NONE;
}

// A file still being written has gained pictures past the end that play reached: play goes on
// with them. Otherwise it starts again from the first picture.
PicturePtr Player::PlayOnFromEnd()
{
    const std::shared_ptr<const FrameIndex> index = m_setup.index ? m_setup.index() : nullptr;
    const int64_t next = m_current + 1;
    if (index && next > 0 && next < int64_t{index->Count()}) {
        if (PicturePtr picture = m_source->SeekToNumber(static_cast<uint32_t>(next))) {
            return picture;
        }
    }
    return m_source->SeekToNumber(0);
}

void Player::Show(const PicturePtr& picture)
{
    m_current = picture->number;
    m_currentStamp = picture->stampMs;
    m_presenter.Present(picture, static_cast<int>(std::lround(m_source->FrameRate())));
    FirstPictureDone();
}

void Player::ReachEnd()
{
    FirstPictureDone();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_atEnd || m_stop) {
            return;
        }
        m_atEnd = true;
    }
    if (m_current < 0 && m_source && m_source->DecodeFailures() > 0 && !m_decodeErrorReported) {
        m_decodeErrorReported = true;
        ReportRunTime(KNTR4_RUNTIME_PLAY, KNTR4_RUNERR_DECODE);
    }
    // A live stream reaches its end only once its sender marked it complete (a stop closes its
    // buffer after stopping, so that end is not reported): it ends as a file does.
    const CallbackSet callbacks = m_setup.callbacks->Snapshot();
    if (callbacks.fileEnd.fn != nullptr) {
        callbacks.fileEnd.fn(m_setup.port, callbacks.fileEnd.user);
    }
}

void Player::ReportRunTime(int module, int code)
{
    const CallbackSet callbacks = m_setup.callbacks->Snapshot();
    const auto& slot = callbacks.runTime[module == KNTR4_RUNTIME_ENGINE ? 1 : 0];
    if (slot.fn == nullptr) {
        return;
    }
    KNTR4_RUNTIME_INFO info{};
    info.nModule = module;
    info.nPort = m_setup.port;
    info.nStamp = static_cast<int32_t>(m_currentStamp.load());
    info.dwFrameNum = m_current < 0 ? 0 : static_cast<uint32_t>(m_current.load());
    info.nErrorCode = code;
    slot.fn(m_setup.port, &info, slot.user);
}

RecordingExtensions::Events Player::ExtensionEvents()
{
    RecordingExtensions::Events events;
    events.watermark = [this](const media::WatermarkRecord& record) {
        const CallbackSet callbacks = m_setup.callbacks->Snapshot();
        if (callbacks.watermark.fn == nullptr) {
            return;
        }
        uint8_t raw[media::WATERMARK_RECORD_SIZE];
        media::EncodeWatermark(record, raw);
        KNTR4_WATERMARK_INFO info{raw, static_cast<int32_t>(sizeof raw), 0};
        callbacks.watermark.fn(m_setup.port, &info, callbacks.watermark.user);
    };
    events.encryptionType = [this, known = false](int type) mutable {
        const CallbackSet callbacks = m_setup.callbacks->Snapshot();
        if (callbacks.encrypt.fn != nullptr) {
            KNTR4_ENCRYPT_INFO info{type, type != 0 ? 128 : 0, {0, 0}};
            callbacks.encrypt.fn(m_setup.port, &info, callbacks.encrypt.user, 0);
        }
        if (callbacks.encryptValue.fn != nullptr) {
            callbacks.encryptValue.fn(m_setup.port, type, callbacks.encryptValue.user, 0);
        }
        if (known && callbacks.encTypeChange.fn != nullptr) {
            callbacks.encTypeChange.fn(m_setup.port, callbacks.encTypeChange.user);
        }
        known = true;
    };
    events.wrongKey = [this] { ReportRunTime(KNTR4_RUNTIME_PLAY, KNTR4_RUNERR_KEY); };
    return events;
}

void Player::FirstPictureDone()
{
    if (!std::exchange(m_firstPictureDone, true) && m_setup.firstPictureDone) {
        m_setup.firstPictureDone();
    }
}

void Player::FailPending()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Request& request : m_requests) {
        if (request.done) {
            request.done->set_value(KNTR4_ERR_ORDER);
        }
    }
    m_requests.clear();
}

}  // namespace kinetra
