#include "HeapPolicy.h"

#include <malloc.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PENDULA_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PENDULA_ADDRESS_SANITIZER 1
#endif

#ifdef PENDULA_ADDRESS_SANITIZER
// The sanitizer runtime's own call (its header is not installed with every compiler).
extern "C" void __sanitizer_purge_allocator();
#endif

namespace pendula {
namespace {

// Below a 720p picture (1.4 MB) and a large key picture, above the many small blocks of packets,
// texts and widgets that are best served from the heap.
constexpr int kMmapThreshold = 256 * 1024;

}  // namespace

void SetProgramHeapPolicy()
{
    // The C library raises its mapping threshold each time a mapped block is freed, up to 32 MB:
    // after the first pictures of a window were freed, the next ones come from a heap, which
    // shrinks only from its top, so a grid of stopped or closed windows kept hundreds of MB. A
    // fixed threshold keeps pictures mapped (the pools reuse them, so they are mapped once per
    // play) and also fixes the trim threshold, so a heap gives its free top back at once.
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
}

void ReturnFreeHeap()
{
#ifdef PENDULA_ADDRESS_SANITIZER
    // The sanitizer's allocator serves every block in place of the C library's heap.
    __sanitizer_purge_allocator();
#else
    // Decoder threads each fill a heap arena of their own with small blocks; once they are freed
    // the arenas stay as large as they grew, full of holes that only a trim hands back.
    malloc_trim(0);
#endif
}

}  // namespace pendula
