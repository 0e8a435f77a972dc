// The skin observer: a window that follows the skin registers with SkinManager for its lifetime and
// reloads its style sheets, colours and images in UpdateSkin. GUI thread.
#pragma once

class IObserverBase {
public:
    IObserverBase();
    virtual ~IObserverBase();

    // Reload everything this window takes from the skin.
    virtual void UpdateSkin() = 0;
};
