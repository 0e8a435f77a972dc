// What the main window tells the file-information window about the selected window's picture.
#pragma once

#include <QString>

struct PictureInfo {
    QString strFilePath;
    int nFrameRate = 0;  // whole frames per second
    int nWidth = 0;
    int nHeight = 0;
};
