// Where a play window puts its video surface: the rectangle inside the window for an aspect mode
// or a display size mode. Pure functions; a rectangle that cannot be computed is the whole window.
#pragma once

#include <QRect>
#include <QSize>

class DisplayLayout {
public:
    // Aspect modes: 1 the picture's own ratio (its width times `widthScale`), 2 4:3, 3 16:9, any
    // other value the whole window. Mode 1 without a picture size gives the whole window.
    static QRect AspectTarget(QSize bounds, int mode, int picWidth, int picHeight, int widthScale);
    // The picture size as the aspect mode shows it: modes 2 and 3 keep the width and take the
    // height from the ratio. False while the picture size is unknown.
    static bool ScaledPictureSize(int mode, int picWidth, int picHeight, int* pWidth, int* pHeight);
    // Display size modes: 0 the whole window, 1 the scaled picture at 100 %, 2 at 200 %, 3 at 50 %,
    // 4 at 25 %, shrunk to fit the window; (scaledWidth, scaledHeight) from ScaledPictureSize.
    static QRect PrecentTarget(QSize bounds, int mode, int scaledWidth, int scaledHeight);

private:
    static QRect Centred(QSize bounds, int width, int height);
};
