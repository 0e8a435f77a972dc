// An X display whose screen can be resized while a program captures it: a nested X server that
// takes its sizes through RandR, in an Xvfb of its own (whose screen keeps the size it started
// with). Stopped with the object.
#pragma once

#include <sys/types.h>

#include <string>

#include "EngineTestKit.h"

namespace enginetest {

class ResizableDisplay {
public:
    // screenSize: "<width>x<height>", one of the nested server's sizes up to 1280x960.
    explicit ResizableDisplay(const std::string& screenSize);
    ~ResizableDisplay();
    ResizableDisplay(const ResizableDisplay&) = delete;
    ResizableDisplay& operator=(const ResizableDisplay&) = delete;

    // ":<n>", or empty when the display did not start.
    const std::string& Name() const { return m_name; }
    // Gives the screen a new size, as a user's display settings do; true once it has it.
    bool Resize(const std::string& screenSize) const;
    // Covers the screen's background with white where x >= `left` or y >= `top`, black elsewhere.
    bool PaintBeyond(int left, int top) const;

private:
    XvfbDisplay m_host{"1600x1200"};
    pid_t m_pid = -1;
    std::string m_name;
    std::string m_bitmap;
};

}  // namespace enginetest
