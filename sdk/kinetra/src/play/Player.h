// The play thread of one port: takes pictures from a PictureSource, paces them by their time
// stamps at the chosen speed and direction, and shows them through the FramePresenter. Control
// calls come from any thread; steps and seeks run on the play thread and the caller waits for
// their result, which a stop meanwhile gives up, as a newer seek gives up a seek. Shutdown stops
// and joins the thread: no callback of the player runs after it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "decode/AudioDecoder.h"
#include "output/FramePresenter.h"
#include "play/FrameIndex.h"
#include "play/MotionFlow.h"
#include "play/PlayClock.h"
#include "play/RecordingExtensions.h"

namespace media {
class VideoSurface;
}

namespace kinetra {

class ByteSource;
class Demuxer;
class PictureSource;
class PortSettings;
class StepBackBudget;
class StepGate;

class Player {
public:
    struct Setup {
        int32_t port = -1;
        std::shared_ptr<PortCallbacks> callbacks;
        std::shared_ptr<Demuxer> demuxer;    // a file, opened already
        std::shared_ptr<ByteSource> stream;  // or a live stream, opened on the play thread
        std::string streamFormat;            // "mpeg", "mpegts"
        int audioSampleRate = 0;             // a stream's G.711 format from its header, 0 unknown
        int audioChannels = 0;
        std::function<std::shared_ptr<const FrameIndex>()> index;
        std::function<void(const AudioBlock&)> sound;  // audible output, may be empty
        // Drops what the audible output still holds to play; may be empty.
        std::function<void()> soundCut;
        std::function<void()> started;  // runs first on the play thread, may be empty
        // Runs once on the play thread when the first picture is out, or when none is coming
        // without a further call (a failure, the end, a step or seek, a stop); may be empty.
        std::function<void()> firstPictureDone;
        std::shared_ptr<const PortSettings> settings;  // key and picture settings
        StepBackBudget* stepBack = nullptr;  // the library's memory for steps back; required
        std::shared_ptr<StepGate> stepGate;  // holds steps back in their decode; tests only
        std::shared_ptr<StepGate> seekGate;  // holds seeks in their decode; tests only
        // Holds the first picture after each (re)start of play, as a busy decoder may; tests only.
        std::shared_ptr<StepGate> restartGate;
        bool realTime = false;
        bool hardware = false;
    };

    // PlayOn: forward play from the end it reached.
    enum class Command { StepForward, StepBack, SeekFrame, SeekMs, Settle, PlayOn };
    static constexpr int kMaxSpeedLevel = 4;  // x16 .. /16

    explicit Player(Setup setup);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    void Start(media::VideoSurface* surface, bool reverse, bool paused);
    // Marks the player as stopping without waiting: an end of data from now on is no end of the
    // medium and no error.
    void RequestStop();
    void Shutdown();

    // Plays on (forward or backward) at normal speed; from the end of the file, from the start,
    // unless the file has grown past it.
    void Play(media::VideoSurface* surface, bool reverse);
    // A file's player shows no picture once a pause returns; a stream's pauses at its next
    // picture (its thread may be waiting for data).
    void Pause(bool pause);
    // One speed step up (+1) or down (-1) within x16 .. /16; false at the bound.
    bool ChangeSpeed(int step);
    int SpeedLevel() const;
    // Runs a step, seek or refresh on the play thread; the result is a KNTR4_ERR_ code. One that
    // has not landed within the caller's bound is given up, and never lands after it returns:
    // KNTR4_ERR_ORDER, as for one given up by a stop.
    uint32_t Execute(Command command, int64_t value = 0);

    bool IsPlayThread() const { return std::this_thread::get_id() == m_threadId.load(); }
    bool IsHardware() const { return m_hardwareInUse; }
    int64_t CurrentNumber() const { return m_current; }  // -1 before the first picture
    int64_t CurrentStampMs() const { return m_currentStamp; }
    PicturePtr Shown() const { return m_presenter.Shown(); }
    // Shows the shown picture again in a display region; false before the first one.
    bool Refresh(int region) { return m_presenter.Redraw(region); }
    PicturePtr ShownView() const { return m_presenter.ShownView(); }
    void SettleRendering() { m_presenter.Settle(); }

private:
    struct Request {
        Command command;
        int64_t value;
        std::shared_ptr<std::promise<uint32_t>> done;  // null for requests nobody waits for
        uint64_t id = 0;                               // 0 for requests nobody waits for
    };

    void Run();
    bool Stopping() const;
    // Whether a seek under way is to give up: the player stops, or a newer seek waits.
    bool SeekGivenUp() const;
    bool Prepare();
    // Opens the picture source unless it is open; false when it cannot be.
    bool OpenSource();
    void PlayStep();
    // The next picture forward: with motion flow on, an interpolated one before each decoded one.
    PicturePtr NextForward();
    // When `picture` is due: by the sync group's schedule while the port is in one, else by the
    // port's own clock. `restartedAt`: when play (re)started, if it did since the picture before.
    PlayClock::Clock::time_point DueTime(const Picture& picture, double speed, bool reverse,
                                         std::optional<PlayClock::Clock::time_point> restartedAt);
    // Play restarts its pace from now: a play, pause, speed change or landed seek. m_mutex held.
    void RestartPace();
    bool WaitUntil(PlayClock::Clock::time_point due);
    uint32_t Perform(const Request& request);
    // Gives the request `id` up once its caller stopped waiting: false when it is already
    // landing, and its result is on its way.
    bool GiveUp(uint64_t id);
    // Whether the request under way was given up by its caller.
    bool UnderWayGivenUp() const;
    // Whether the step or seek under way is to give up: the player stops, its caller gave up
    // waiting, or (for a seek) a newer seek waits. Play thread only.
    bool Abandoned() const;
    // Just before the picture of the request under way is shown: false when it was given up, and
    // is not to be shown; otherwise it can no longer be.
    bool BeginLanding();
    PicturePtr PlayOnFromEnd();
    void Show(const PicturePtr& picture);
    void ReachEnd();
    void ReportRunTime(int module, int code);
    RecordingExtensions::Events ExtensionEvents();
    void FailPending();
    void FirstPictureDone();

    Setup m_setup;
    FramePresenter m_presenter;
    std::unique_ptr<PictureSource> m_source;  // play thread only; none past the end
    PlayClock m_clock;                        // play thread only
    PicturePtr m_pending;                     // play thread only: fetched, not yet due
    bool m_pendingReverse = false;
    MotionFlow m_flow;         // play thread only
    PicturePtr m_flowNext;     // play thread only: the decoded picture after an interpolated one
    int32_t m_syncGroup = -1;  // play thread only: the group the last picture was paced in
    // play thread only: anchor the group at the next picture, as of this moment
    std::optional<PlayClock::Clock::time_point> m_syncRestartAt;
    bool m_decodeErrorReported = false;
    bool m_firstPictureDone = false;  // play thread only
    bool m_steppingBack = false;      // play thread only: a step back decodes
    bool m_seeking = false;           // play thread only: a seek decodes

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Request> m_requests;
    uint64_t m_lastRequestId = 0;
    uint64_t m_underWay = 0;  // the request the play thread performs, 0 for none
    bool m_underWayGivenUp = false;
    bool m_landing = false;  // the request under way shows its picture now
    bool m_stop = false;
    bool m_playing = true;
    bool m_reverse = false;
    bool m_atEnd = false;
    bool m_clockReset = true;
    // When the pace last restarted: a picture decoded late after it is still due from then.
    PlayClock::Clock::time_point m_restartedAt;
    bool m_hasSurface = false;
    int m_speedLevel = 0;

    std::atomic<int64_t> m_current{-1};
    std::atomic<int64_t> m_currentStamp{0};
    std::atomic<bool> m_hardwareInUse{false};
    // Set by the play thread before anything else it does, so that a callback from it is known as
    // its own however early it comes; other threads read it at any time.
    std::atomic<std::thread::id> m_threadId{std::thread::id()};
    std::thread m_thread;
};

}  // namespace kinetra
