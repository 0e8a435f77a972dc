/*
 * Gives the hot-key slots their element names and default key codes, and starts each new settings
 * object with those defaults.
 */
#include "PlayerConfig.h"

// Entries pair with the PlayerHotKey enumerators by position alone, so both must keep one order. A
// code is the key plus its modifier bits: Ctrl+O is 67108864 + 79 = 67108943.
const HotKeySlot kHotKeySlots[HOTKEY_COUNT] = {
    {"OpenFiles", 67108943},         // Ctrl+O
    {"OpenFolder", 67108932},        // Ctrl+D
    {"OpenURL", 67108949},           // Ctrl+U
    {"PlayOrPause", 32},             // Space
    {"Stop", 67108947},              // Ctrl+S
    {"FrameForward", 16777236},      // Right
    {"FrameBackward", 16777234},     // Left
    {"Fast", 83886100},              // Ctrl+Right
    {"Slow", 83886098},              // Ctrl+Left
    {"RestoreSpeed", 67108946},      // Ctrl+R
    {"VolumeUp", 16777235},          // Up
    {"VolumeDown", 16777237},        // Down
    {"GotoBegin", 67108939},         // Ctrl+K
    {"GotoEnd", 67108938},           // Ctrl+J
    {"CapPic", 16777274},            // F11
    {"FullScreen", 67108934},        // Ctrl+F
    {"Exit", 67108951},              // Ctrl+W
    {"RepeatAB", 67108945},          // Ctrl+Q
    {"FisheyeExpansion", 67108944},  // Ctrl+P
};

PlayerSettingConfig::PlayerSettingConfig()
{
    for (int slot = 0; slot < HOTKEY_COUNT; ++slot)
        HotKeys[slot] = kHotKeySlots[slot].defaultKey;
}
