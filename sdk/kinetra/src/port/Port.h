// One playback port: its mode, callbacks, open medium, decode engine and play thread. Every
// method is thread-safe. Control calls (open, close, play, stop, steps, seeks) are serialised by
// the control lock and refused from the port's own callback threads; a step or seek waits for its
// picture after letting that lock go, so that a stop, a close or a newer seek gives it up instead
// of waiting for it.
// Queries and InputData take only the state lock, which is never held while waiting for the play
// thread. Methods return a KNTR4_ERR_ code.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Kinetra.h"
#include "port/OpenedMedium.h"
#include "port/PortCallbacks.h"
#include "port/PortSettings.h"

namespace media {
class VideoSurface;
}

namespace kinetra {

class Player;
class RtpIngest;
struct Picture;

class Port {
public:
    explicit Port(int32_t number);
    ~Port();
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    int32_t Number() const { return m_number; }
    PortCallbacks& Callbacks() { return *m_callbacks; }
    PortSettings& Settings() { return *m_settings; }
    // Changes the display settings (see PortSettings::ChangeDisplay); when this returns, no
    // picture is shown any more by the settings before, so a surface taken out may be freed.
    uint32_t ChangeDisplay(const std::function<uint32_t(DisplaySettings&)>& change);
    uint32_t LastError() const { return m_lastError; }
    void SetLastError(uint32_t code) { m_lastError = code; }
    // Closes everything and forgets the callbacks and settings (Kntr4_FreePort).
    uint32_t Release();

    uint32_t SetStreamOpenMode(uint32_t mode);
    uint32_t OpenFile(const char* path);
    uint32_t CloseFile();
    uint32_t OpenStream(const uint8_t* header, uint32_t size, uint32_t bufferSize);
    uint32_t OpenStreamFromSdp(const char* sdp, size_t length, uint32_t bufferSize);
    uint32_t InputData(const uint8_t* data, uint32_t size);
    uint32_t CloseStream();
    uint32_t SetDecodeEngine(uint32_t engine);
    bool IsHardwareDecoding() const;

    uint32_t Play(media::VideoSurface* surface);
    uint32_t ReversePlay();
    uint32_t Pause(bool pause);
    uint32_t Stop();
    uint32_t ChangeSpeed(int step);
    uint32_t StepForward();
    uint32_t StepBack();
    // Region 0 the main picture, region 1 the overview.
    uint32_t Refresh(int region);
    uint32_t SeekFrame(uint32_t number);
    uint32_t SeekMs(uint32_t ms);

    uint32_t FileTimeMs(int64_t& ms) const;
    uint32_t TotalFrames(uint32_t& frames) const;
    uint32_t PlayedMs(int64_t& ms) const;
    uint32_t CurrentFrame(uint32_t& number) const;
    uint32_t PictureSize(int32_t& width, int32_t& height) const;
    uint32_t RecorderTime(KNTR4_SYSTEM_TIME& time) const;
    uint32_t KeyFramePos(uint32_t value, uint32_t type, bool next, KNTR4_KEYFRAME_POS& pos) const;
    // The shown picture, null before the first one.
    std::shared_ptr<const Picture> ShownPicture() const;
    // The shown picture as the main region shows it (dewarped, coloured), null before the first.
    std::shared_ptr<const Picture> ShownView() const;

private:
    enum class Which { Any, File, Stream };

    bool OnOwnThread() const;
    uint32_t CloseMedium(Which which);
    uint32_t OpenRtpStream(std::shared_ptr<RtpIngest> rtp, uint32_t bufferSize);
    uint32_t OpenStreamWith(const std::string& formatName, std::shared_ptr<RtpIngest> rtp,
                            uint32_t bufferSize);
    void StopPlayer();
    uint32_t StartPlayer(media::VideoSurface* surface, bool reverse, bool paused);
    std::shared_ptr<Player> CurrentPlayer() const;
    void OnIndexBuilt();

    const int32_t m_number;
    const std::shared_ptr<PortCallbacks> m_callbacks;
    const std::shared_ptr<PortSettings> m_settings;
    std::atomic<uint32_t> m_lastError{KNTR4_ERR_NONE};

    std::mutex m_control;        // one control call at a time
    mutable std::mutex m_state;  // the fields below
    std::mutex m_refGate;        // held while the file-index callback runs
    uint32_t m_mode = KNTR4_STREAM_FILE;
    bool m_hardware = false;
    std::unique_ptr<OpenedMedium> m_medium;
    std::shared_ptr<Player> m_player;
    media::VideoSurface* m_surface = nullptr;
    bool m_indexHeldBack = false;  // stopped: the file-index callback waits for the next start
    bool m_indexNotified = false;  // the file-index callback was delivered for this medium
};

}  // namespace kinetra
