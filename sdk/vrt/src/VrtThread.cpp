// Threads of the portability runtime: one joinable pthread per handle.
#include "vrt.h"

#include <pthread.h>

#include <new>

namespace {

// Heap record shared by the creator and the new thread. Its address is the handle, so it has to
// live until VRT_Thread_Wait deletes it.
struct ThreadStart {
    VRT_THREAD_ROUTINE routine;
    void* arg;
    pthread_t thread;
};

void* RunRoutine(void* raw)
{
    auto* start = static_cast<ThreadStart*>(raw);
    start->routine(start->arg);
    return nullptr;
}

}  // namespace

// Returns 0 when no thread was made; the last three parameters are ignored.
extern "C" VRT_HANDLE VRT_Thread_Create(VRT_THREAD_ROUTINE routine, void* arg, uint32_t stackSize,
                                        uint32_t, uint32_t, uint32_t)
{
    if (routine == nullptr) {
        return 0;
    }
    auto* start = new (std::nothrow) ThreadStart{routine, arg, {}};
    if (start == nullptr) {
        return 0;
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // A size of 0 keeps the default stack size.
    if (stackSize != 0) {
        pthread_attr_setstacksize(&attr, stackSize);
    }
    const int rc = pthread_create(&start->thread, &attr, &RunRoutine, start);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        // No thread runs with the record after a failed create, so it is freed here.
        delete start;
        return 0;
    }
    return reinterpret_cast<VRT_HANDLE>(start);
}

// Call it once for each handle: it blocks until the routine ends and then frees the record, which
// leaves the handle dangling.
extern "C" int32_t VRT_Thread_Wait(VRT_HANDLE thread)
{
    if (thread == 0) {
        return -1;
    }
    // The handle is the record's address, as VRT_Thread_Create made it.
    auto* start = reinterpret_cast<ThreadStart*>(thread);  // NOLINT(performance-no-int-to-ptr)
    const int rc = pthread_join(start->thread, nullptr);
    delete start;
    return rc;
}
