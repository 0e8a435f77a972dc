// What a connected TCP socket's kernel still holds unsent or unacknowledged for its peer. A peer
// that reads slowly through a small receive window takes bytes from there for a long time before
// the kernel lets the server write again: the server's own writes stop for many seconds while
// the peer still reads, so only this queue shrinking tells it from a peer that takes nothing.
#pragma once

#include <sys/ioctl.h>

#include <cstdint>

#include <linux/sockios.h>

namespace pelliton {

// The bytes the kernel holds for the peer, or -1 when it cannot tell.
inline int64_t KernelUnsentBytes(int fd)
{
    int unsent = 0;
    return ioctl(fd, SIOCOUTQ, &unsent) == 0 ? unsent : -1;
}

// Whether the peer took bytes from the kernel's queue between two looks at it (`before`, then
// `after`, each -1 when unknown): at least a few KB, as a peer that reads does in a few seconds.
// A peer that never reads lets in a KB or two all the same, when its kernel packs its full
// receive buffer tighter.
inline bool PeerTookFromKernel(int64_t before, int64_t after)
{
    constexpr int64_t kLeastTaken = 8 * 1024;
    return before >= 0 && after >= 0 && before - after >= kLeastTaken;
}

}  // namespace pelliton
