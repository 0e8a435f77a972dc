/*
 * Finds the root window of one screen when constructed, then asks the server for that window's
 * size on each call of Now.
 */
#include "ScreenSize.h"

#include <cstdlib>

#include <xcb/xcb.h>

namespace dexam {

ScreenSize::ScreenSize(const std::string& display, int screen)
{
    m_connection = xcb_connect(display.c_str(), nullptr);
    // A failed connection is still an object that xcb_disconnect must release; m_root stays 0 and
    // Now answers false.
    if (xcb_connection_has_error(m_connection) != 0)
        return;
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // Stops early when the display has fewer screens than asked for, leaving m_root at 0.
    for (int index = 0; roots.rem > 0 && index < screen; ++index)
        xcb_screen_next(&roots);
    if (roots.rem > 0)
        m_root = roots.data->root;
}

ScreenSize::~ScreenSize()
{
    xcb_disconnect(m_connection);
}

bool ScreenSize::Now(int& width, int& height) const
{
    if (m_root == 0 || xcb_connection_has_error(m_connection) != 0)
        return false;
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, m_root), nullptr);
    if (geometry == nullptr)
        return false;
    width = geometry->width;
    height = geometry->height;
    // The reply is allocated by xcb and freed by its receiver.
    std::free(geometry);
    return true;
}

}  // namespace dexam
