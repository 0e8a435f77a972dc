// Ending a source's threads when the host may be closing from inside a callback on one of them.
#pragma once

#include <thread>

namespace ravlink {

// Joins `thread`, unless it is the calling thread: that one is detached and ends by itself after
// the callback, holding what it needs until it returns.
void JoinUnlessCurrent(std::thread& thread);

}  // namespace ravlink
