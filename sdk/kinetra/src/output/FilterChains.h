// The libavfilter chains (graph text) that carry out a port's picture settings: colour
// adjustment, image enhancement and the fisheye dewarp. Empty text: the setting changes nothing.
// Pure functions; docs/formats.md lists the enhancement modules and their filters.
#pragma once

#include <initializer_list>
#include <string>

#include "port/PortSettings.h"

namespace kinetra {

// Enhancement module bits of the module mask (field 0 of VieParam).
enum EnhancementModule : uint32_t {
    VIE_DENOISE = 0x01,   // hqdn3d, strength from field 4
    VIE_SHARPEN = 0x02,   // unsharp, amount from field 9
    VIE_CONTRAST = 0x04,  // eq contrast, from field 12
    VIE_DEFOG = 0x08,     // histeq, strength from field 11
    VIE_BRIGHTEN = 0x10,  // eq gamma, from field 8
    VIE_DEBAND = 0x20,    // deband, threshold from field 15
    VIE_KNOWN = 0x3F,     // bits 6 and 7 have no filter here and are accepted
};

class FilterChains {
public:
    static std::string Colour(const ColourSetting& colour);
    // Limited to the setting's rectangle (clipped to the picture) when it has one.
    static std::string Enhancement(const EnhancementSetting& enhancement, int width, int height);
    // The view of a fisheye picture of `width` x `height`, twice as wide as the picture: the raw
    // circle between black sides, or the dewarped view seen from pan, tilt and zoom. Empty for
    // a picture not marked fisheye.
    static std::string Dewarp(const FisheyeSetting& fisheye, int width, int height);
    // The chains in order, empty ones left out.
    static std::string Join(std::initializer_list<std::string> chains);
};

}  // namespace kinetra
