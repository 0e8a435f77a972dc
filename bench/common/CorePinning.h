// The cores a benchmark runs on, as the --cores option names them ("0-1", "2,5", "4-7"): the
// process and every thread and child it starts afterwards stay on them.
#pragma once

#include <string>
#include <vector>

namespace bench {

// The cores that `list` names, in order; empty when it is malformed.
std::vector<int> ParseCores(const std::string& list);
// Pins this process to `cores`; false when the list is empty or the system refuses.
bool PinToCores(const std::vector<int>& cores);

}  // namespace bench
