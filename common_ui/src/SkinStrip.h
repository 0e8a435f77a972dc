// Cutting of a skin button's image strip: the state pictures stacked from top to bottom in the
// order normal, hover, pressed, disabled, of which hover and disabled may be left out. Pure.
#pragma once

#include <QPixmap>
#include <QString>

struct SkinStrip {
    QPixmap normal;
    QPixmap hover;  // null when the strip has no hover picture
    QPixmap pressed;
    QPixmap disabled;  // null when the strip has no disabled picture
    int width = 0;
    int sliceHeight = 0;
};

// Loads `path` and cuts it into 4 - noDisabled - noHover slices of equal height (rows left over at
// the bottom are dropped). False when the image cannot be loaded or is shorter than the slice
// count.
bool CutSkinStrip(const QString& path, bool noDisabled, bool noHover, SkinStrip* strip);

// Index of each state picture within a strip; -1 for a state the strip leaves out.
struct SkinStripIndices {
    int normal;
    int hover;
    int pressed;
    int disabled;
    int count;
};
SkinStripIndices SkinStripLayout(bool noDisabled, bool noHover);
