// What the synchronized-play panels ask of the player's main window. The main window implements it;
// the panels hold it without owning it. GUI thread.
#pragma once

class SyncPlayHost {
public:
    virtual ~SyncPlayHost() = default;

    // Index (0 to 15) of the selected play window; its file's bar takes the highlight colour.
    virtual int GetSelWndIndex() = 0;
    // 0 nothing open, 1 playing, 2 paused, 3 stopped, 4 opened (for the synchronized set: 1 when
    // any window plays, else 2 when any is paused, else 3; 0 for an empty set).
    virtual int GetPlayState() = 0;
    virtual bool IsSyncPlay() = 0;
    // Toggles play and pause; in synchronized playback for the whole synchronized set.
    virtual bool On_PlayOrPause() = 0;
};
