/*
 * Builds the loops of one server, runs each on its caller's thread, routes messages to the loop
 * that owns a connection, and takes everything down in order. The session table turns an id into a
 * loop index, which ownerOf turns into the loop itself. Stopping is a shared flag that run tests
 * between steps.
 */
#include "net/LoopGroup.h"

#include <utility>

#include "Pelliton.h"

namespace pelliton {

LoopGroup::LoopGroup(const RVH_ServerSettings& settings, int listenSocket,
                     RVH_HandlerFactory& handlers, RVH_IOChannelFactory& channels,
                     RVH_ClockFn clock, std::shared_ptr<OutputBudget> outputs)
    : m_outputs(std::move(outputs))
{
    // What all connections owe of the bytes that always go is bounded with their replies.
    if (settings.replyLimit > 0)
        m_replies.SetBound(settings.totalReplyLimit);
    const int loops = settings.workerThreads > 0 ? settings.workerThreads : 1;
    for (int i = 0; i < loops; ++i) {
        m_loops.push_back(std::make_unique<RVH_IocpMsgQueue>(
            *this, i, settings, i == 0 ? listenSocket : -1, handlers, channels, clock));
        // An early return leaves m_open false and the executors unset; the destructor copes with
        // that, since resetting an empty pointer does nothing.
        if (!m_loops.back()->isOpen())
            return;
    }
    m_work = std::make_unique<RVH_Executor>(settings.workerThreads, "work");
    m_act = std::make_unique<RVH_Executor>(1, "act");
    m_completion.reset(handlers.createCompletionHandler());
    m_open = true;
}

LoopGroup::~LoopGroup()
{
    for (auto& loop : m_loops)
        loop->beginStop();
    // The executors end while the loops still exist, and reset empties the pointer first, so
    // work() already gives null while the last tasks finish.
    m_work.reset();
    for (auto& loop : m_loops)
        loop->flushCompleted();
    m_act.reset();
    // What one loop's posted tasks post to another is handled in the second round.
    for (int round = 0; round < 2; ++round) {
        for (auto& loop : m_loops)
            loop->runPosted();
    }
    // Cleared by hand because m_replies and m_peers are declared after m_loops and would otherwise
    // be destroyed before the loops.
    m_loops.clear();
}

void LoopGroup::run(int index)
{
    while (!m_stop.load(std::memory_order_acquire))
        loop(index).dispatchStep();
}

void LoopGroup::stop()
{
    // The flag is set before the wake-up, so a loop that wakes finds it when it returns to run.
    m_stop.store(true, std::memory_order_release);
    wake();
}

void LoopGroup::wake()
{
    for (auto& loop : m_loops)
        loop->wake();
}

RVH_IocpMsgQueue* LoopGroup::ownerOf(RVH_SessionId id)
{
    const int owner = m_table.ownerOf(id);
    return owner < 0 ? nullptr : m_loops[static_cast<size_t>(owner)].get();
}

RVH_IocpMsgQueue& LoopGroup::nextLoop()
{
    return *m_loops[m_next++ % m_loops.size()];
}

RVH_IocpMsgQueue& LoopGroup::loopToMakeRoom()
{
    RVH_IocpMsgQueue* best = nullptr;
    for (const std::unique_ptr<RVH_IocpMsgQueue>& loop : m_loops) {
        // The strict comparison passes over loops with none waiting and gives ties to the earlier
        // loop: counts of 0, 3 and 3 choose the second.
        if (loop->waitingCount() > (best ? best->waitingCount() : 0))
            best = loop.get();
    }
    return best != nullptr ? *best : nextLoop();
}

int LoopGroup::postToSession(RVH_SessionId id, const RVH_Piece& first, const RVH_Piece& second)
{
    RVH_IocpMsgQueue* owner = ownerOf(id);
    return owner == nullptr ? PEL_ERR_SYSTEM : owner->postToSession(id, first, second);
}

void LoopGroup::postToSessions(const std::vector<RVH_SessionId>& ids, const RVH_Piece& first,
                               const RVH_Piece& second, const PictureGate::Unit& unit)
{
    m_loops.front()->postToSessions(ids, first, second, unit);
}

void LoopGroup::closeWhenWritten(const std::vector<RVH_SessionId>& ids)
{
    m_loops.front()->closeWhenWritten(ids);
}

}  // namespace pelliton
