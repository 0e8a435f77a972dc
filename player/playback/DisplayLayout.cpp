/*
 * Fits a picture shape into the window and centres it. AspectTarget() needs only a ratio and fills
 * one side of the window. PrecentTarget() starts from a size, normally the one ScaledPictureSize()
 * gives, enlarges or reduces it by the mode and shrinks it again only if it does not fit.
 * Fractions of a pixel are cut off, and nothing is kept between calls.
 */
#include "DisplayLayout.h"

#include <cstdint>

namespace {

constexpr int kModeOwnRatio = 1;
constexpr int kMode4To3 = 2;
constexpr int kMode16To9 = 3;

bool Usable(QSize bounds)
{
    return bounds.width() >= 1 && bounds.height() >= 1;
}

}  // namespace

QRect DisplayLayout::Centred(QSize bounds, int width, int height)
{
    // An odd pixel left over goes to the right or bottom: 100 in a window of 101 starts at 0.
    return QRect((bounds.width() - width) / 2, (bounds.height() - height) / 2, width, height);
}

QRect DisplayLayout::AspectTarget(QSize bounds, int mode, int picWidth, int picHeight,
                                  int widthScale)
{
    const QRect whole(QPoint(0, 0), bounds);
    if (!Usable(bounds))
        return whole;
    const double w = bounds.width();
    const double h = bounds.height();
    // The ratios are compared in single precision; the sides come from the integers.
    float ratio = 0;
    double fullWidthHeight = 0;  // the height when the target takes the full width
    double fullHeightWidth = 0;  // the width when the target takes the full height
    if (mode == kModeOwnRatio) {
        if (picWidth <= 0 || picHeight <= 0)
            return whole;
        const double scaledWidth = static_cast<double>(picWidth) * widthScale;
        ratio = static_cast<float>(scaledWidth / picHeight);
        fullWidthHeight = w * picHeight / scaledWidth;
        fullHeightWidth = h * scaledWidth / picHeight;
    } else if (mode == kMode4To3) {
        ratio = 4.0f / 3.0f;
        fullWidthHeight = w * 3 / 4;
        fullHeightWidth = h * 4 / 3;
    } else if (mode == kMode16To9) {
        ratio = 16.0f / 9.0f;
        fullWidthHeight = w * 9 / 16;
        fullHeightWidth = h * 16 / 9;
    } else {
        return whole;
    }
    // A picture wider in shape than the window takes the full width. For 1920 x 1080 in 800 x 600,
    // 1.78 > 1.33, so the height is 800 * 1080 / 1920 = 450 and the top is 75. Equal ratios take
    // the full height.
    if (ratio > static_cast<float>(w / h))
        return Centred(bounds, bounds.width(), static_cast<int>(fullWidthHeight));
    return Centred(bounds, static_cast<int>(fullHeightWidth), bounds.height());
}

bool DisplayLayout::ScaledPictureSize(int mode, int picWidth, int picHeight, int* pWidth,
                                      int* pHeight)
{
    if (picWidth <= 0 || picHeight <= 0 || pWidth == nullptr || pHeight == nullptr)
        return false;
    *pWidth = picWidth;
    // The width stays and the height follows: 704 becomes 704 x 528 in mode 2 and 704 x 396 in
    // mode 3.
    if (mode == kMode4To3)
        *pHeight = static_cast<int>(picWidth * 3.0 / 4.0);
    else if (mode == kMode16To9)
        *pHeight = static_cast<int>(picWidth * 9.0 / 16.0);
    else
        *pHeight = picHeight;
    return true;
}

QRect DisplayLayout::PrecentTarget(QSize bounds, int mode, int scaledWidth, int scaledHeight)
{
    const QRect whole(QPoint(0, 0), bounds);
    if (!Usable(bounds) || scaledWidth <= 0 || scaledHeight <= 0)
        return whole;
    // 64 bits, so that doubling a large size cannot overflow before it is compared with the
    // window.
    int64_t width = scaledWidth;
    int64_t height = scaledHeight;
    switch (mode) {
        case 1:
            break;
        case 2:
            width *= 2;
            height *= 2;
            break;
        case 3:
            width /= 2;
            height /= 2;
            break;
        case 4:
            width /= 4;
            height /= 4;
            break;
        default:
            return whole;
    }
    // Shrinking starts again from the unzoomed size, so the cut-off of a halved size does not
    // disturb the ratio. 1280 x 720 at 200 % in 1000 x 800 is too wide and becomes 1000 x 562,
    // with its top at 119.
    if (width > bounds.width() || height > bounds.height()) {
        const double windowRatio = static_cast<double>(bounds.width()) / bounds.height();
        const double pictureRatio = static_cast<double>(scaledWidth) / scaledHeight;
        if (windowRatio <= pictureRatio) {
            width = bounds.width();
            height = static_cast<int64_t>(bounds.width()) * scaledHeight / scaledWidth;
        } else {
            height = bounds.height();
            width = static_cast<int64_t>(bounds.height()) * scaledWidth / scaledHeight;
        }
    }
    return Centred(bounds, static_cast<int>(width), static_cast<int>(height));
}
