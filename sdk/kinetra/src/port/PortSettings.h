// What a port's caller sets for its pictures and its protected media, changed from any thread and
// read by the port's play thread as it goes: the secret key and the display settings (regions,
// rotation, colour, enhancement, fisheye view). Each change of the key bumps its version, so the
// play thread notices a new key without comparing it.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "Kinetra.h"

namespace media {
class VideoSurface;
}

namespace kinetra {

struct SecretKey {
    std::vector<uint8_t> bytes;  // empty: no key given
    uint64_t version = 0;
};

// Brightness, contrast, saturation and hue, each 0..128 with 64 neutral.
struct ColourSetting {
    int32_t brightness = 64;
    int32_t contrast = 64;
    int32_t saturation = 64;
    int32_t hue = 64;
};

// Rotation of a region: none, a quarter turn left, a quarter turn right, half a turn.
enum RotateAngle { ROTATE_NONE = -1, ROTATE_LEFT = 0, ROTATE_RIGHT = 1, ROTATE_HALF = 2 };

// One display region. Region 0 is the main picture (on the play surface), region 1 the overview.
struct RegionSetting {
    bool enabled = false;  // region 0: a part of the picture is chosen; region 1: shown
    KNTR4_RECT rect{};     // in pixels of the rotated picture
    media::VideoSurface* surface = nullptr;  // region 1 only
    int32_t angle = ROTATE_NONE;
    ColourSetting colour;
};

// Image enhancement: the modules switched on, an optional rectangle they work in and the
// parameters.
struct EnhancementSetting {
    uint32_t modules = 0;
    bool limited = false;  // only inside `rect`
    KNTR4_RECT rect{};
    VieParam params{};
};

// A fisheye picture's view. The caller's choice of a view marks the open medium as a fisheye
// picture, whose views are twice as wide as the picture (the play window lays its surface out so).
struct FisheyeSetting {
    bool source = false;   // a view was chosen for the open medium
    bool ptzView = false;  // dewarped view instead of the raw circle
    float pan = 0;         // radians
    float tilt = 0;        // radians
    float zoom = 0;        // steps, 0 the widest view
};

struct DisplaySettings {
    RegionSetting regions[2];
    EnhancementSetting enhancement;
    FisheyeSetting fisheye;
    uint32_t throwBFrames = 0;  // B pictures the decoder skips: 0 none, else all
    uint32_t motionFlow = 0;    // 0 off, 1 interpolated pictures on the CPU
    // The private-data overlays switched on: six kinds, and three sub-kinds of kind 32. Kept
    // only: our recordings carry no such data.
    uint32_t privateKinds = 0x3F;
    uint32_t privateSubKinds = 0x07;
    int32_t syncGroup = -1;  // -1 in no group
};

class PortSettings {
public:
    // Back to a fresh port's settings.
    void Reset();

    void SetKey(std::vector<uint8_t> bytes);
    SecretKey Key() const;
    // Changes with every SetKey: lets a reader see a new key without copying it.
    uint64_t KeyVersion() const;

    DisplaySettings Display() const;
    // Changes the display settings under the lock; `change` returns a KNTR4_ERR_ code, and the
    // settings stay as they were unless it is KNTR4_ERR_NONE.
    uint32_t ChangeDisplay(const std::function<uint32_t(DisplaySettings&)>& change);

private:
    mutable std::mutex m_mutex;
    SecretKey m_key;
    DisplaySettings m_display;
};

}  // namespace kinetra
