#include "output/FilterChains.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kinetra {
namespace {

constexpr double kPi = 3.14159265358979323846;

std::string Format(const char* format, double a, double b = 0, double c = 0, double d = 0)
{
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

// A parameter of the enhancement record within the filter's range.
double Param(const VieParam& params, int field, double low, double high, double scale)
{
    return std::clamp(params.nParam[field] * scale, low, high);
}

}  // namespace

std::string FilterChains::Colour(const ColourSetting& colour)
{
    std::string chain;
    if (colour.brightness != 64 || colour.contrast != 64 || colour.saturation != 64) {
        // 0..128 around 64: brightness -0.5..0.5, contrast and saturation 0..2 times.
        chain = Format("eq=brightness=%.4f:contrast=%.4f:saturation=%.4f",
                       (colour.brightness - 64) / 128.0, colour.contrast / 64.0,
                       colour.saturation / 64.0);
    }
    if (colour.hue != 64) {
        chain = Join({chain, Format("hue=h=%.4f", (colour.hue - 64) * 180.0 / 64.0)});
    }
    return chain;
}

std::string FilterChains::Enhancement(const EnhancementSetting& enhancement, int width, int height)
{
    const VieParam& p = enhancement.params;
    const uint32_t modules = enhancement.modules;
    std::string chain;
    if ((modules & VIE_DENOISE) != 0) {
        chain = Join({chain, Format("hqdn3d=luma_spatial=%.2f", Param(p, 4, 0.5, 30, 0.4))});
    }
    if ((modules & VIE_SHARPEN) != 0) {
        chain = Join({chain, Format("unsharp=5:5:%.2f", Param(p, 9, 0.1, 5, 0.05))});
    }
    if ((modules & VIE_CONTRAST) != 0) {
        chain = Join({chain, Format("eq=contrast=%.3f", Param(p, 12, 0.5, 2, 1 / 64.0))});
    }
    if ((modules & VIE_DEFOG) != 0) {
        chain = Join({chain, Format("histeq=strength=%.3f", Param(p, 11, 0.01, 1, 0.01))});
    }
    if ((modules & VIE_BRIGHTEN) != 0) {
        chain = Join({chain, Format("eq=gamma=%.3f", Param(p, 8, 0.5, 3, 1 / 200.0))});
    }
    if ((modules & VIE_DEBAND) != 0) {
        chain = Join({chain, Format("deband=1thr=%.4f", Param(p, 15, 0.00003, 0.5, 0.0004))});
    }
    if (chain.empty() || !enhancement.limited) {
        return chain;
    }
    // Even bounds, so the chroma planes line up with the part that is worked on.
    const int left = std::clamp(enhancement.rect.left, 0, width) & ~1;
    const int top = std::clamp(enhancement.rect.top, 0, height) & ~1;
    const int right = std::clamp(enhancement.rect.right, 0, width) & ~1;
    const int bottom = std::clamp(enhancement.rect.bottom, 0, height) & ~1;
    if (right - left < 2 || bottom - top < 2) {
        return std::string();
    }
    return Format("split[whole][part];[part]crop=%.0f:%.0f:%.0f:%.0f,", right - left, bottom - top,
                  left, top) +
           chain + Format("[done];[whole][done]overlay=%.0f:%.0f", left, top);
}

std::string FilterChains::Dewarp(const FisheyeSetting& fisheye, int width, int height)
{
    // The raw view is the picture as recorded, shown as any picture of its shape is.
    if (!fisheye.source || !fisheye.ptzView || width < 2 || height < 2) {
        return std::string();
    }
    const int viewWidth = (2 * width) & ~1;
    // The lens circle fills the picture's height and covers 180 degrees, with square pixels, so
    // the picture spans 180 x width / height degrees across. The view is a flat camera whose
    // vertical field narrows from 75 degrees (zoom 0) to 15; its horizontal field follows from
    // the view's shape, so that nothing in it is stretched.
    const double tall = std::clamp(75.0 / (1.0 + std::max(0.0f, fisheye.zoom)), 15.0, 75.0);
    const double wide =
        2 * std::atan(std::tan(tall * kPi / 360) * viewWidth / (height & ~1)) * 180 / kPi;
    const double yaw = std::remainder(fisheye.pan * 180.0 / kPi, 360.0);
    const double pitch = std::clamp(fisheye.tilt * 180.0 / kPi, -90.0, 90.0);
    return Format("v360=input=fisheye:output=flat:ih_fov=%.3f:iv_fov=180:",
                  180.0 * width / height) +
           Format("h_fov=%.3f:v_fov=%.3f:yaw=%.3f:pitch=%.3f:", wide, tall, yaw, pitch) +
           Format("w=%.0f:h=%.0f", viewWidth, height & ~1);
}

std::string FilterChains::Join(std::initializer_list<std::string> chains)
{
    std::string joined;
    for (const std::string& chain : chains) {
        if (chain.empty()) {
            continue;
        }
        joined += joined.empty() ? chain : "," + chain;
    }
    return joined;
}

}  // namespace kinetra
