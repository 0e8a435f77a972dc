// The play windows' states as the main window's parts read them.
#pragma once

namespace playstate {

// A play window's state 1 (playing) or 2 (paused): a picture is shown.
inline bool IsActive(int state)
{
    return state == 1 || state == 2;
}

}  // namespace playstate
