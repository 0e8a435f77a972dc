// One TCP server: a listen thread runs the first loop (RVH_IocpMsgQueue) over the listening
// socket until shutdown, and one more thread per further worker runs a loop of its own (the
// loops form a LoopGroup). Built and driven by the module's exports (or a test); settings are read
// when the loop starts.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/LoopGroup.h"
#include "net/OutputBudget.h"
#include "net/PictureGate.h"
#include "net/RVH_HandlerFactory.h"
#include "net/RVH_IOChannelFactory.h"
#include "net/RVH_ServerSettings.h"
#include "util/RVH_Clock.h"

namespace pelliton {

class RVH_TcpServer {
public:
    // Takes the handler factory. Port 0 lets the system pick one (see boundPort).
    RVH_TcpServer(int port, RVH_HandlerFactory* handlers);
    ~RVH_TcpServer();
    RVH_TcpServer(const RVH_TcpServer&) = delete;
    RVH_TcpServer& operator=(const RVH_TcpServer&) = delete;

    // Starts the listen thread and waits until it listens: 0, or -1 when it could not.
    int start();
    // Ends the loop and joins the listen thread: running tasks finish, connections close.
    void shutdown();
    bool isRunning();

    RVH_ServerSettings& settings() { return m_settings; }
    // Empty: all local addresses.
    void setBindAddress(const std::string& address) { m_bindAddress = address; }
    // Takes the factory; without one the loop uses RVH_DefaultIOChannelFactory.
    void setChannelFactory(RVH_IOChannelFactory* channels) { m_channels.reset(channels); }
    // The clock of the deadlines (monotonic by default).
    void setClock(RVH_ClockFn clock) { m_clock = std::move(clock); }
    // What the listener's connections hold queued together; its bound is the settings' from the
    // start on, and may be changed while the loop runs.
    OutputBudget& outputs() { return *m_outputs; }
    // The same account, for what holds a charge on it beyond the server's loops.
    const std::shared_ptr<OutputBudget>& account() const { return m_outputs; }
    // Wakes the loop so it looks at the clock again.
    void wake();

    int port() const { return m_port; }
    // The port the running loop listens on.
    int boundPort() const { return m_boundPort; }

    // Any thread: queues raw bytes to a connection; 0, or PEL_ERR_SYSTEM when no loop runs or
    // the id is dead.
    int postToSession(RVH_SessionId id, const RVH_Piece& first, const RVH_Piece& second);
    // Any thread: one shared copy of the pieces to every connection of the list; nothing when no
    // loop runs.
    void postToSessions(const std::vector<RVH_SessionId>& ids, const RVH_Piece& first,
                        const RVH_Piece& second, const PictureGate::Unit& unit = {});
    // Any thread: closes each connection of the list once what was posted to it before is
    // written; nothing when no loop runs.
    void closeWhenWritten(const std::vector<RVH_SessionId>& ids);

private:
    int OpenListener();
    void Run();
    void Started(int result);

    int m_port;
    int m_boundPort = 0;
    std::string m_bindAddress;
    RVH_ServerSettings m_settings;
    RVH_ClockFn m_clock = &RVH_MonotonicClock;
    std::unique_ptr<RVH_HandlerFactory> m_handlers;
    std::unique_ptr<RVH_IOChannelFactory> m_channels;
    std::shared_ptr<OutputBudget> m_outputs = std::make_shared<OutputBudget>();

    std::thread m_listenThread;
    std::mutex m_lock;  // guards m_group, m_shutdown and the start hand-shake
    std::condition_variable m_startedSignal;
    int m_startResult = 1;  // 1 while the listen thread has not reported
    bool m_shutdown = false;
    LoopGroup* m_group = nullptr;
};

}  // namespace pelliton
