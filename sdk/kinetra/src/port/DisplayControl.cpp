/*
 * Checks the arguments of a display call first and writes to the settings only when they all pass,
 * so a refused call leaves no half-applied change. Nothing here draws or locks: the functions work
 * on the DisplaySettings they are given, and the caller sees to it that no other thread uses them
 * meanwhile.
 */
#include "port/DisplayControl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kinetra {
namespace {

constexpr int32_t kColourMax = 128;
constexpr float kMaxZoom = 4.0f;  // a fifth of the widest view
constexpr float kPi = 3.14159265f;

constexpr int32_t kPrivateKindWithSubKinds = 32;

// Clearing the lowest set bit leaves zero only for a single bit: 32 & 31 is 0, while 48 & 47 is 32
// and fails. Zero and negative values are refused first.
bool IsOneBitOf(int32_t value, int32_t mask)
{
    return value > 0 && (value & ~mask) == 0 && (value & (value - 1)) == 0;
}

void Switch(uint32_t& mask, int32_t bit, bool on)
{
    mask = on ? (mask | static_cast<uint32_t>(bit)) : (mask & ~static_cast<uint32_t>(bit));
}

bool InColourRange(int32_t value)
{
    return value >= 0 && value <= kColourMax;
}

}  // namespace

bool DisplayControl::ValidRect(const KNTR4_RECT& rect)
{
    // Empty and reversed rectangles fail. The picture's size is not known here, so a rectangle
    // reaching beyond it passes.
    return rect.left >= 0 && rect.top >= 0 && rect.right > rect.left && rect.bottom > rect.top;
}

uint32_t DisplayControl::SetRegion(DisplaySettings& settings, uint32_t region,
                                   const KNTR4_RECT* rect, void* surface, bool enable)
{
    if (region > 1) {
        return KNTR4_ERR_PARAM;
    }
    RegionSetting& target = settings.regions[region];
    // Switching off comes before the checks on `rect` and `surface`, so both may be null then. The
    // old rectangle stays stored but disabled.
    if (!enable) {
        target.enabled = false;
        target.surface = nullptr;
        return KNTR4_ERR_NONE;
    }
    if (region == 1 && surface == nullptr) {
        return KNTR4_ERR_PARAM;  // the overview needs a surface of its own
    }
    if (region == 0 && (rect == nullptr || !ValidRect(*rect))) {
        return KNTR4_ERR_PARAM;
    }
    target.enabled = true;
    if (region == 0) {
        target.rect = *rect;
    } else {
        target.surface = static_cast<media::VideoSurface*>(surface);
    }
    return KNTR4_ERR_NONE;
}

uint32_t DisplayControl::SetRotation(DisplaySettings& settings, uint32_t region, int32_t angle)
{
    if (region > 1 || angle < ROTATE_NONE || angle > ROTATE_HALF) {
        return KNTR4_ERR_PARAM;
    }
    settings.regions[region].angle = angle;
    return KNTR4_ERR_NONE;
}

uint32_t DisplayControl::SetColour(DisplaySettings& settings, uint32_t region,
                                   const ColourSetting& colour)
{
    // Both ends count, 0 and 128, and one value out of range refuses all four.
    if (region > 1 || !InColourRange(colour.brightness) || !InColourRange(colour.contrast) ||
        !InColourRange(colour.saturation) || !InColourRange(colour.hue)) {
        return KNTR4_ERR_PARAM;
    }
    settings.regions[region].colour = colour;
    return KNTR4_ERR_NONE;
}

uint32_t DisplayControl::SetEnhancementModules(DisplaySettings& settings, int32_t modules,
                                               bool enable)
{
    // As unsigned, a negative value has high bits set and fails the test below. Several modules
    // may be named at once: 0x05 switches bits 0 and 2 and leaves the others alone.
    const auto mask = static_cast<uint32_t>(modules);
    if ((mask & ~0xFFu) != 0) {
        return KNTR4_ERR_PARAM;  // eight modules
    }
    Switch(settings.enhancement.modules, modules, enable);
    return KNTR4_ERR_NONE;
}

uint32_t DisplayControl::SetEnhancementRegion(DisplaySettings& settings, int32_t region,
                                              const KNTR4_RECT* rect)
{
    if (region != 0 || (rect != nullptr && !ValidRect(*rect))) {
        return KNTR4_ERR_PARAM;
    }
    // A null rectangle lifts the limit and clears the stored one.
    settings.enhancement.limited = rect != nullptr;
    settings.enhancement.rect = rect != nullptr ? *rect : KNTR4_RECT{};
    return KNTR4_ERR_NONE;
}

uint32_t DisplayControl::SetEnhancementParams(DisplaySettings& settings, const VieParam* params)
{
    // Field 0 is the module mask, as the caller keeps it.
    if (params == nullptr || (static_cast<uint32_t>(params->nParam[0]) & ~0xFFu) != 0) {
        return KNTR4_ERR_PARAM;
    }
    settings.enhancement.params = *params;
    // The mask is replaced whole here, whereas SetEnhancementModules changes only the bits it
    // names.
    settings.enhancement.modules = static_cast<uint32_t>(params->nParam[0]);
    return KNTR4_ERR_NONE;
}

uint32_t DisplayControl::SetPrivateData(DisplaySettings& settings, int32_t kind, int32_t subKind,
                                        bool show)
{
    if (!IsOneBitOf(kind, 0x3F)) {
        return KNTR4_ERR_PARAM;
    }
    // Without a sub-kind the switch acts on the kind itself; with one, only the sub-kind mask
    // changes and the kind's own bit stays as it is.
    if (subKind == 0) {
        Switch(settings.privateKinds, kind, show);
        return KNTR4_ERR_NONE;
    }
    if (kind != kPrivateKindWithSubKinds || !IsOneBitOf(subKind, 0x07)) {
        return KNTR4_ERR_PARAM;
    }
    Switch(settings.privateSubKinds, subKind, show);
    return KNTR4_ERR_NONE;
}

uint32_t DisplayControl::SetFisheyeConfig(DisplaySettings& settings, int32_t kind,
                                          const void* config)
{
    if (kind != KNTR4_SR_VIEW_MODE) {
        return KNTR4_ERR_NOT_SUPPORTED;
    }
    if (config == nullptr) {
        return KNTR4_ERR_PARAM;
    }
    uint8_t mode = 0;
    // Only the first byte is read, and copying it asks no alignment of the caller's record.
    std::memcpy(&mode, config, 1);
    settings.fisheye.source = true;
    settings.fisheye.ptzView = mode != 0;
    return KNTR4_ERR_NONE;
}

uint32_t DisplayControl::RotateFisheye(DisplaySettings& settings, const KNTR4_SR_ROTATE* rotate)
{
    if (rotate == nullptr || rotate->pfStep == nullptr) {
        return KNTR4_ERR_PARAM;
    }
    const float* step = rotate->pfStep;
    // A NaN would pass through the wrapping and clamping below and stay in the view for every
    // later step. Element 2 is not used and so not checked, but `pfStep` must point to at least
    // four floats.
    if (!std::isfinite(step[0]) || !std::isfinite(step[1]) || !std::isfinite(step[3])) {
        return KNTR4_ERR_PARAM;
    }
    FisheyeSetting& view = settings.fisheye;
    // Pan wraps round to stay within half a turn either way: 3.0 plus a step of 0.5 becomes about
    // -2.78. Tilt and zoom stop at their ends instead: a zoom of 3.5 plus 1 stays at 4.
    view.pan = std::remainder(view.pan + step[0], 2 * kPi);
    view.tilt = std::clamp(view.tilt + step[1], -kPi / 2, kPi / 2);
    view.zoom = std::clamp(view.zoom + step[3], 0.0f, kMaxZoom);
    return KNTR4_ERR_NONE;
}

}  // namespace kinetra
