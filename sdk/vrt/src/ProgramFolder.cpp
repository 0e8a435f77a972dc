/*
 * Finds the directory of the running executable by reading the link /proc/self/exe, with "." when
 * that fails.
 */
#include "vrt/ProgramFolder.h"

#include <limits.h>
#include <unistd.h>

namespace vrt {

std::string ProgramFolder()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0) {
        return ".";
    }
    // readlink writes no terminating zero, so the length it returned bounds the text.
    const std::string exe(path, static_cast<size_t>(n));
    const auto slash = exe.rfind('/');
    return slash == std::string::npos ? "." : exe.substr(0, slash);
}

}  // namespace vrt
