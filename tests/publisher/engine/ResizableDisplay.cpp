#include "ResizableDisplay.h"

#include <QDir>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "ChildProgram.h"
#include "RunCommand.h"

namespace enginetest {

namespace {
// The background bitmap spans the largest size the display is given.
constexpr int kBitmapWidth = 1280;
constexpr int kBitmapHeight = 960;
}  // namespace

ResizableDisplay::ResizableDisplay(const std::string& screenSize)
{
    if (m_host.Name().empty())
        return;
    // Kept as it is when its last client leaves, as a desktop is: its background stays painted.
    m_pid = StartDisplayServer({"env", "DISPLAY=" + m_host.Name(), "Xephyr", "-screen", screenSize,
                                "-resizeable", "-noreset", "-nolisten", "tcp"},
                               m_name);
    m_bitmap = QDir::tempPath().toStdString() + "/resizable_display_" + std::to_string(getpid()) +
               m_name.substr(1) + ".xbm";
}

ResizableDisplay::~ResizableDisplay()
{
    EndChild(m_pid);
    std::remove(m_bitmap.c_str());
}

bool ResizableDisplay::Resize(const std::string& screenSize) const
{
    const std::string sizes =
        testnet::RunCommand("DISPLAY=" + m_name + " xrandr -s " + screenSize +
                            " 2>/dev/null; DISPLAY=" + m_name + " xrandr 2>/dev/null | head -1");
    const std::string x = " x ";
    std::string current = screenSize;
    current.replace(current.find('x'), 1, x);
    return sizes.find("current " + current + ",") != std::string::npos;
}

bool ResizableDisplay::PaintBeyond(int left, int top) const
{
    // An X bitmap: bit 1 is the foreground, the lowest bit of each byte the leftmost pixel.
    std::ofstream out(m_bitmap);
    out << "#define b_width " << kBitmapWidth << "\n#define b_height " << kBitmapHeight
        << "\nstatic unsigned char b_bits[] = {\n";
    char hex[8];
    for (int y = 0; y < kBitmapHeight; ++y) {
        for (int byte = 0; byte < kBitmapWidth / 8; ++byte) {
            unsigned bits = 0;
            for (int bit = 0; bit < 8; ++bit)
                bits |= (byte * 8 + bit >= left || y >= top) ? 1U << bit : 0U;
            std::snprintf(hex, sizeof hex, "0x%02x,", bits);
            out << hex;
        }
        out << '\n';
    }
    out << "};\n";
    out.close();
    if (!out)
        return false;
    return testnet::RunCommand("DISPLAY=" + m_name + " xsetroot -fg white -bg black -bitmap " +
                               m_bitmap + " && echo painted") == "painted\n";
}

}  // namespace enginetest
