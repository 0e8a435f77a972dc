/*
 * Turns image files into the state pictures of a skin button. SkinStripLayout works out where each
 * state sits, CutSkinStrip cuts one stacked image by that layout, and SkinButtonPictures keeps the
 * result, taken either from a strip or from separate files.
 */
#include "SkinStrip.h"

#include <QImage>

#include "SkinButtonPictures.h"

// The states present move up to close the gaps. With all four the indices are 0, 1, 2, 3; without
// hover they are 0, -1, 1, 2 and the count is 3.
SkinStripIndices SkinStripLayout(bool noDisabled, bool noHover)
{
    SkinStripIndices indices{};
    indices.normal = 0;
    indices.hover = noHover ? -1 : 1;
    indices.pressed = (noHover ? indices.normal : indices.hover) + 1;
    indices.disabled = noDisabled ? -1 : indices.pressed + 1;
    indices.count = 4 - (noDisabled ? 1 : 0) - (noHover ? 1 : 0);
    return indices;
}

bool CutSkinStrip(const QString& path, bool noDisabled, bool noHover, SkinStrip* strip)
{
    *strip = SkinStrip();
    const QImage image(path);
    if (image.isNull())
        return false;
    const SkinStripIndices indices = SkinStripLayout(noDisabled, noHover);
    // Integer division: 90 rows in 4 slices give 22 each and 2 unused rows, while 3 rows give 0
    // and fail below.
    const int height = image.height() / indices.count;
    if (height <= 0)
        return false;
    auto slice = [&](int index) {
        return index < 0 ? QPixmap()
                         : QPixmap::fromImage(image.copy(0, index * height, image.width(), height));
    };
    strip->normal = slice(indices.normal);
    strip->hover = slice(indices.hover);
    strip->pressed = slice(indices.pressed);
    strip->disabled = slice(indices.disabled);
    strip->width = image.width();
    strip->sliceHeight = height;
    return true;
}

SkinButtonPictures::LoadResult SkinButtonPictures::LoadStrip(const QString& path, bool noDisabled,
                                                             bool noHover)
{
    // The path alone is compared; other flags with the same path do not cut the strip again.
    if (path == m_strBitmapPath)
        return LOAD_UNCHANGED;
    m_bNoDisabled = noDisabled;
    m_bNoHover = noHover;
    SkinStrip strip;
    const bool loaded = CutSkinStrip(path, noDisabled, noHover, &strip);
    m_pixNormal = strip.normal;
    m_pixHover = strip.hover;
    m_pixPressed = strip.pressed;
    m_pixDisabled = strip.disabled;
    if (!loaded)
        return LOAD_FAILED;
    // Recorded only on success, so a new path that failed is tried again next time.
    m_strBitmapPath = path;
    m_nWidth = strip.width;
    m_nSliceHeight = strip.sliceHeight;
    return LOAD_DONE;
}

bool SkinButtonPictures::LoadFiles(const QString& normal, const QString& hover,
                                   const QString& pressed, const QString& disabled)
{
    // The normal picture is the one that must load; it is checked before any member changes.
    const QPixmap pixNormal(normal);
    if (pixNormal.isNull())
        return false;
    m_pixNormal = pixNormal;
    m_pixHover = hover.isEmpty() ? QPixmap() : QPixmap(hover);
    m_pixPressed = pressed.isEmpty() ? pixNormal : QPixmap(pressed);
    m_pixDisabled = disabled.isEmpty() ? QPixmap() : QPixmap(disabled);
    // Taken from the pictures, not the paths, so a named file that does not load counts as a
    // left-out state.
    m_bNoHover = m_pixHover.isNull();
    m_bNoDisabled = m_pixDisabled.isNull();
    // A later strip must load even when it names the path loaded before.
    m_strBitmapPath.clear();
    m_nWidth = pixNormal.width();
    m_nSliceHeight = pixNormal.height();
    return true;
}
