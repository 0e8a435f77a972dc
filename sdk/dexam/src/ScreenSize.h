// The size of one screen of an X display, asked of the X server on a connection of its own:
// FFmpeg's grabber keeps the size it found when it opened, and would grab a screen that grew only
// in part. One owner thread.
#pragma once

#include <string>

struct xcb_connection_t;

namespace dexam {

class ScreenSize {
public:
    // display: ":<n>" as in $DISPLAY; screen: the screen's number on it.
    ScreenSize(const std::string& display, int screen);
    ~ScreenSize();
    ScreenSize(const ScreenSize&) = delete;
    ScreenSize& operator=(const ScreenSize&) = delete;

    // The screen's size now; false when the display cannot be asked (closed, or no such screen).
    bool Now(int& width, int& height) const;

private:
    xcb_connection_t* m_connection = nullptr;
    unsigned m_root = 0;
};

}  // namespace dexam
