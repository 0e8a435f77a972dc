// What the file information dialog shows about the selected window's picture.
#pragma once

#include <QString>

struct PictureInfo {
    QString strFilePath;
    int nFrameRate = -1;  // of the last decoded frame; -1 before the first one
    int nWidth = 0;
    int nHeight = 0;
};
