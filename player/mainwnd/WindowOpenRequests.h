// The open each play window is doing, with what to do when it fails, and a count of the opens
// asked of each window, so that only the last one asked goes ahead. GUI thread.
#pragma once

#include <QString>
#include <vector>

#include "OpenInfo.h"

class WindowOpenRequests {
public:
    // What a failed open leads to.
    enum Failure { kSilent, kTellFailure, kTryNextRow };
    struct Open {
        OpenInfo info;
        int onFailure = kSilent;
        // The row whose end began a search for the next row that opens.
        QString searchOrigin;
    };

    explicit WindowOpenRequests(int windows);

    // Counts a new request of window `index` and returns its number.
    unsigned Request(int index);
    // Whether `request` is still the last one asked of window `index`.
    bool IsLatest(int index, unsigned request) const;
    // Counts a request of window `index` and keeps `open` as the open it is doing.
    void Begin(int index, const Open& open);
    bool IsPending(int index) const;
    // Hands over window `index`'s open, which is then no longer pending; false when there is none.
    bool Take(int index, Open* open);

private:
    struct Slot {
        bool active = false;
        Open open;
        unsigned requests = 0;
    };
    std::vector<Slot> m_slots;
};
