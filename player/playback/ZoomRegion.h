// The electronic-zoom region of a play window in picture pixels, with the picture's size; width is
// right - left, height bottom - top.
#pragma once

struct ZoomRegion {
    int nPicHeight = 0;
    int nPicWidth = 0;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    // A new picture size resets the region to the whole picture.
    void SetPictureSize(int width, int height)
    {
        nPicWidth = width;
        nPicHeight = height;
        left = 0;
        top = 0;
        right = width;
        bottom = height;
    }
};
