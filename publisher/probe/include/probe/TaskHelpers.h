// Small process-wide helpers of the publisher: the free-port test, the random stream names that
// end the tasks' URLs, and the task id counter.
#pragma once

#include <functional>
#include <string>

namespace mediaprobe {

// Whether a TCP socket can bind the port on every IPv4 address. Any thread.
bool IsTcpPortFree(int port);

// A new stream name of 5 to 19 lower-case letters and digits from the system's cryptographic
// random source: the name is all that hides a published stream's URL. A name for which `isTaken`
// answers true is drawn again; empty only when a thousand draws were all taken.
std::string MakeStreamName(const std::function<bool(const std::string&)>& isTaken = {});

// The next task id: 0 for the first task, then 1, 2, ...; never reused. Any thread.
int NextTaskId();

}  // namespace mediaprobe
