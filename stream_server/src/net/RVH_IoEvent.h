// A pending read or write of one connection with its deadline; lives in the connection, and in
// the timer heap while the deadline is armed.
#pragma once

#include "util/RVH_Clock.h"

namespace pelliton {

class RVH_Session;

enum RVH_IoEventType { RVH_EVENT_READ = 1, RVH_EVENT_WRITE = 2 };

struct RVH_IoEvent {
    int type = RVH_EVENT_READ;
    int heapIndex = -1;  // -1 when not in the heap
    RVH_TimeVal deadline;
    RVH_Session* session = nullptr;
};

}  // namespace pelliton
