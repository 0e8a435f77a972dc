/*
 * Translates resolution codes into picture sizes and back. Going forward, a code with a fixed size
 * decides the result alone, while other codes need the video standard to pick one of two sizes.
 * The reverse lookup searches by calling the forward one for each code and standard, so both
 * directions read the same constant tables and cannot disagree.
 */
#include "pamiro/ResolutionTable.h"

#include <iterator>

namespace pamiro {
namespace {

struct Size {
    int width;
    int height;
};

struct StandardSizes {
    Size standard576;
    Size standard480;
};

// Codes 0..4; codes 5..15, 23..26 and those above 67 share kOtherStandardSizes.
constexpr StandardSizes kStandardSizes[] = {
    {{528, 384}, {480, 320}}, {{352, 288}, {352, 240}}, {{176, 144}, {176, 120}},
    {{704, 576}, {704, 480}}, {{704, 288}, {704, 240}},
};
constexpr StandardSizes kOtherStandardSizes = {{352, 288}, {320, 240}};

// Codes 16..67; the entries of 23..26 fall back to kOtherStandardSizes.
constexpr int kFirstFixedCode = 16;
// The position is the code minus 16, so inserting or removing an entry shifts every later code. A
// 0x0 entry marks a code without a fixed size.
constexpr Size kFixedSizes[] = {
    {640, 480},   {1600, 1200}, {800, 600},   {1280, 720},  {1280, 960},  {1600, 912},
    {1280, 1024}, {0, 0},       {0, 0},       {0, 0},       {0, 0},       {1920, 1080},
    {2560, 1920}, {1600, 304},  {2048, 1536}, {2448, 2048}, {2448, 1200}, {2448, 800},
    {1024, 768},  {1280, 1024}, {960, 576},   {1920, 1080}, {1440, 900},  {1920, 1080},
    {1920, 540},  {960, 540},   {2336, 1744}, {1920, 1456}, {2592, 2048}, {3296, 2472},
    {1376, 768},  {1366, 768},  {1360, 768},  {1680, 1050}, {720, 720},   {1280, 1280},
    {2048, 768},  {2048, 2048}, {2560, 2048}, {3072, 2048}, {2304, 1296}, {1280, 800},
    {1600, 600},  {1600, 900},  {2752, 2208}, {384, 288},   {4000, 3000}, {4096, 2160},
    {3840, 2160}, {4000, 2250}, {3072, 1728}, {2592, 1944},
};
constexpr int kLastFixedCode = kFirstFixedCode + static_cast<int>(std::size(kFixedSizes)) - 1;
static_assert(kLastFixedCode == 67, "the fixed sizes run from code 16 to code 67");

// True only for a code with a fixed size. Code 27 reads index 11 and gives 1920x1080; code 23
// reads index 7, finds 0x0 and gives false, which sends the caller to the sizes that depend on the
// standard.
bool FixedSize(int code, Size& size)
{
    if (code < kFirstFixedCode || code > kLastFixedCode) {
        return false;
    }
    size = kFixedSizes[code - kFirstFixedCode];
    return size.width != 0;
}

const StandardSizes& StandardSizesOf(int code)
{
    if (code >= 0 && code < static_cast<int>(std::size(kStandardSizes))) {
        return kStandardSizes[code];
    }
    return kOtherStandardSizes;
}

bool Is480LineHeight(int height)
{
    return height == 480 || height == 240 || height == 120;
}

}  // namespace

bool SizeOfResolutionCode(int code, int32_t standard, int& width, int& height)
{
    Size size{};
    if (!FixedSize(code, size)) {
        // The standard matters only here: a fixed code succeeds even with a standard that is
        // neither 1 nor 2.
        if (standard != kStandard480Lines && standard != kStandard576Lines) {
            return false;
        }
        const StandardSizes& sizes = StandardSizesOf(code);
        size = standard == kStandard576Lines ? sizes.standard576 : sizes.standard480;
    }
    width = size.width;
    height = size.height;
    return true;
}

bool ResolutionCodeOfSize(int width, int height, ResolutionCode& out)
{
    for (int code = 0; code <= kLastFixedCode; ++code) {
        // Codes rise from 0, so the lowest match wins: 1920x1080 stands at 27, 37 and 39 and gives
        // 27. For 704x480, code 3 fails with standard 2 (704x576), then matches with standard 1.
        for (const int32_t standard : {kStandard576Lines, kStandard480Lines}) {
            int w = 0;
            int h = 0;
            if (SizeOfResolutionCode(code, standard, w, h) && w == width && h == height) {
                Size fixed{};
                const bool anyStandard = FixedSize(code, fixed);
                out.code = static_cast<uint8_t>(code);
                // A fixed size matches under the first standard tried, which says nothing about
                // it, so the height decides: 640x480 gives code 16 with standard 1, 1280x720 gives
                // code 19 with standard 2.
                out.standard = !anyStandard              ? standard
                               : Is480LineHeight(height) ? kStandard480Lines
                                                         : kStandard576Lines;
                return true;
            }
        }
    }
    return false;
}

}  // namespace pamiro
