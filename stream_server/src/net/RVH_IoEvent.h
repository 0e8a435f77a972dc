// A pending read or write of one connection, or the request it awaits, with its deadline; lives in
// the connection, and in the timer heap while the deadline is armed.
#pragma once

#include "util/RVH_Clock.h"

namespace pelliton {

class RVH_Session;

enum RVH_IoEventType { RVH_EVENT_READ = 1, RVH_EVENT_WRITE = 2, RVH_EVENT_REQUEST = 3 };

struct RVH_IoEvent {
    int type = RVH_EVENT_READ;
    int heapIndex = -1;  // -1 when not in the heap
    RVH_TimeVal deadline;
    RVH_Session* session = nullptr;
};

}  // namespace pelliton
