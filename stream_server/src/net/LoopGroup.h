// The loops of one server, one per worker, each on its own thread with its own epoll set, timer
// heap and connections. They share the session table (so ids stay unique), the "work" and "act"
// executors and the completion handler. The first loop watches the listening socket and hands
// the accepted connections round the loops; a message or close for a connection of another loop
// is posted to that loop.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "exec/RVH_Executor.h"
#include "net/OutputBudget.h"
#include "net/PeerAddressCounts.h"
#include "net/PictureGate.h"
#include "net/RVH_CompletionHandler.h"
#include "net/RVH_HandlerFactory.h"
#include "net/RVH_IOChannelFactory.h"
#include "net/RVH_IocpMsgQueue.h"
#include "net/RVH_ServerSettings.h"
#include "net/SessionTable.h"
#include "util/RVH_Clock.h"

namespace pelliton {

class LoopGroup {
public:
    // `outputs`: the listener's account of what its connections hold, which outlives the group.
    LoopGroup(const RVH_ServerSettings& settings, int listenSocket, RVH_HandlerFactory& handlers,
              RVH_IOChannelFactory& channels, RVH_ClockFn clock,
              std::shared_ptr<OutputBudget> outputs);
    // Call once every loop has stopped running: ends the executors (running tasks finish, queued
    // ones are released), then deletes the loops with the connections they still hold.
    ~LoopGroup();
    LoopGroup(const LoopGroup&) = delete;
    LoopGroup& operator=(const LoopGroup&) = delete;

    // False when a loop could not be made.
    bool isOpen() const { return m_open; }
    int count() const { return static_cast<int>(m_loops.size()); }
    RVH_IocpMsgQueue& loop(int index) { return *m_loops[static_cast<size_t>(index)]; }
    // Runs loop `index` on the calling thread until stop.
    void run(int index);
    // Any thread: makes every loop return from run.
    void stop();
    // Any thread: wakes every loop (a moved clock).
    void wake();

    // Any thread: queues the pieces to the connection's loop; 0, or PEL_ERR_SYSTEM for a dead id.
    int postToSession(RVH_SessionId id, const RVH_Piece& first, const RVH_Piece& second);
    void postToSessions(const std::vector<RVH_SessionId>& ids, const RVH_Piece& first,
                        const RVH_Piece& second, const PictureGate::Unit& unit);
    // Any thread: closes each connection once what was posted to it before is written.
    void closeWhenWritten(const std::vector<RVH_SessionId>& ids);

    // The loop owning the id's connection, or none when the id is dead.
    RVH_IocpMsgQueue* ownerOf(RVH_SessionId id);
    // The loop that takes the next accepted connection.
    RVH_IocpMsgQueue& nextLoop();
    // For a connection beyond the limit: the loop with the most connections still waiting for a
    // request, one of which can make room; the next loop when none waits.
    RVH_IocpMsgQueue& loopToMakeRoom();

    SessionTable& table() { return m_table; }
    RVH_Executor* work() { return m_work.get(); }
    // None once the executor has shut down.
    RVH_Executor* act() { return m_act.get(); }
    RVH_CompletionHandler& completion() { return *m_completion; }
    // What all connections of all loops owe of the bytes that always go (replies, reports),
    // bounded by the settings' total of replies; any loop's thread.
    OutputBudget& replies() { return m_replies; }
    // What all connections of all loops hold queued.
    const std::shared_ptr<OutputBudget>& outputs() { return m_outputs; }
    // The connections each peer address holds on the listener; any loop's thread.
    PeerAddressCounts& peers() { return m_peers; }
    // The handler steps (requests) queued on "work" that no thread has begun; any thread. The
    // bound of a server's request queue counts these, not the closes queued beside them.
    std::atomic<int>& queuedRequests() { return m_queuedRequests; }

private:
    SessionTable m_table;
    std::unique_ptr<RVH_Executor> m_work;
    std::unique_ptr<RVH_Executor> m_act;
    std::unique_ptr<RVH_CompletionHandler> m_completion;
    std::vector<std::unique_ptr<RVH_IocpMsgQueue>> m_loops;
    std::atomic<bool> m_stop{false};
    OutputBudget m_replies;  // what every loop's connections owe that always goes
    PeerAddressCounts m_peers;
    std::atomic<int> m_queuedRequests{0};
    std::shared_ptr<OutputBudget> m_outputs;
    unsigned m_next = 0;                   // first loop's thread only
    bool m_open = false;
};

}  // namespace pelliton
