/*
 * Keeps adopted threads in one process-wide list and joins them in two places: those already
 * finished at each new adoption, the rest in the exit handler.
 */
#include "ExitGuard.h"

#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include "SessionTable.h"

namespace ravlink {

namespace {

struct Adopted {
    std::thread thread;
    std::shared_ptr<const std::atomic<bool>> done;
};

// Never destroyed: the exit handler may run after any static object of this library is gone.
std::mutex& AdoptedMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::vector<Adopted>& AdoptedThreads()
{
    static auto* threads = new std::vector<Adopted>;
    return *threads;
}

std::vector<Adopted> TakeAdopted(bool finishedOnly)
{
    std::lock_guard<std::mutex> lock(AdoptedMutex());
    std::vector<Adopted>& threads = AdoptedThreads();
    std::vector<Adopted> taken;
    for (auto it = threads.begin(); it != threads.end();) {
        // A thread whose flag is still false stays listed, so an adoption waits only for threads
        // that have nothing left to do but return.
        if (!finishedOnly || *it->done) {
            taken.push_back(std::move(*it));
            it = threads.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

// Runs after TakeAdopted has released the list's lock, so a slow join does not block another
// thread's adoption.
void JoinAll(std::vector<Adopted> threads)
{
    for (Adopted& adopted : threads)
        adopted.thread.join();
}

void OnExit()
{
    // Sessions go first, so that a thread adopted while they close is still joined by the next
    // step.
    SessionTable::Instance().CloseAll();
    JoinAll(TakeAdopted(false));
}

}  // namespace

void AdoptThread(std::thread thread, std::shared_ptr<const std::atomic<bool>> done)
{
    JoinAll(TakeAdopted(true));
    std::lock_guard<std::mutex> lock(AdoptedMutex());
    AdoptedThreads().push_back(Adopted{std::move(thread), std::move(done)});
}

void ArmExitGuard()
{
    static std::once_flag armed;
    std::call_once(armed, [] {
        SessionTable::Instance();  // built first, so it outlives the handler
        std::atexit(&OnExit);
    });
}

}  // namespace ravlink
