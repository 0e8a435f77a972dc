// The display-setting calls of the interface, checked and applied to a port's DisplaySettings:
// regions, rotation, colour, image enhancement, overlay switches and the fisheye view. Each
// returns a KNTR4_ERR_ code and changes nothing on an error. Pure functions on the settings.
#pragma once

#include <cstdint>

#include "Kinetra.h"
#include "port/PortSettings.h"

namespace kinetra {

class DisplayControl {
public:
    // Region 0: the part of the picture shown on the play surface (`enable` 0: the whole
    // picture again). Region 1: the overview surface `surface` shows the whole picture
    // (`enable` 0: no overview).
    static uint32_t SetRegion(DisplaySettings& settings, uint32_t region, const KNTR4_RECT* rect,
                              void* surface, bool enable);
    static uint32_t SetRotation(DisplaySettings& settings, uint32_t region, int32_t angle);
    static uint32_t SetColour(DisplaySettings& settings, uint32_t region,
                              const ColourSetting& colour);
    static uint32_t SetEnhancementModules(DisplaySettings& settings, int32_t modules, bool enable);
    // Region 0 with a null rectangle: the whole picture.
    static uint32_t SetEnhancementRegion(DisplaySettings& settings, int32_t region,
                                         const KNTR4_RECT* rect);
    static uint32_t SetEnhancementParams(DisplaySettings& settings, const VieParam* params);
    // Kind KNTR4_SR_VIEW_MODE: the 20-byte record whose first byte chooses the PTZ view.
    static uint32_t SetFisheyeConfig(DisplaySettings& settings, int32_t kind, const void* config);
    // Adds the record's pan, tilt and zoom steps to the view.
    static uint32_t RotateFisheye(DisplaySettings& settings, const KNTR4_SR_ROTATE* rotate);

    // A private-data overlay kind (one of six bits) or, with `subKind` non-zero, a sub-kind of
    // kind 32 (one of three bits), switched on or off.
    static uint32_t SetPrivateData(DisplaySettings& settings, int32_t kind, int32_t subKind,
                                   bool show);

private:
    static bool ValidRect(const KNTR4_RECT& rect);
};

}  // namespace kinetra
