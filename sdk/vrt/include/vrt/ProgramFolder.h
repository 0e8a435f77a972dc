// Where the running program's executable lies, for the layers that look for their settings files
// next to it.
#pragma once

#include <string>

namespace vrt {

// The folder of the running executable without a trailing '/', or "." when it cannot be read.
std::string ProgramFolder();

}  // namespace vrt
