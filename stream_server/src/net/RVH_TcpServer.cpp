/*
 * Runs a listening socket and its loops on their own threads and passes calls from other threads
 * to them. start() launches Run on the listen thread and blocks until Started reports. Run opens
 * the socket, builds the LoopGroup as a local and runs loop 0 itself, while further threads run
 * the other loops. Outside calls reach that group through m_group under m_lock, and find it null
 * when there is none to use. shutdown() stops the group and joins the listen thread.
 */
#include "net/RVH_TcpServer.h"

#include <cerrno>
#include <system_error>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Pelliton.h"
#include "net/RVH_DefaultIOChannelFactory.h"
#include "util/RVH_Log.h"
#include "util/RVH_NetUtil.h"

namespace pelliton {

namespace {
constexpr int kBacklog = 1024;

// The format must take the error number as an int first, then its text as a string.
void LogErrno(const char* format)
{
    char text[256];
    // Copied at once, since later calls may change errno.
    const int error = errno;
    RVH_ErrorText(error, text, sizeof text);
    RVH_Log(RVH_LOG_WARNING, format, error, text);
}
}  // namespace

RVH_TcpServer::RVH_TcpServer(int port, RVH_HandlerFactory* handlers)
    : m_port(port), m_handlers(handlers)
{
}

RVH_TcpServer::~RVH_TcpServer()
{
    shutdown();
}

int RVH_TcpServer::OpenListener()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        LogErrno("socket failed, errno %d, %s");
        return -1;
    }
    const int on = 1;
    // Lets a restarted server bind its port while old connections still linger in TIME_WAIT.
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        RVH_Log(RVH_LOG_WARNING, "failed to set setsock to reuseaddr");
        close(fd);
        return -1;
    }
    if (setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) {
        RVH_Log(RVH_LOG_WARNING, "failed to set socket to nodelay");
        close(fd);
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(m_port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (!m_bindAddress.empty()) {
        uint32_t bound = 0;
        if (RVH_CheckIpv4(m_bindAddress.c_str(), &bound) == 0) {
            RVH_Log(RVH_LOG_WARNING, "failed to convert %s to inet_addr", m_bindAddress.c_str());
            close(fd);
            return -1;
        }
        // Stored without htonl, unlike INADDR_ANY above, so the parsed address has to be in
        // network order already.
        address.sin_addr.s_addr = bound;
    }
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        LogErrno("bind failed, errno %d, %s");
        close(fd);
        return -1;
    }
    if (listen(fd, kBacklog) != 0) {
        LogErrno("listen failed, errno %d, %s");
        close(fd);
        return -1;
    }
    socklen_t length = sizeof address;
    // Reads the port back, because with m_port 0 the system has just picked one.
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    m_boundPort = ntohs(address.sin_port);
    RVH_Log(RVH_LOG_NOTICE, "Listen on port [%d]", m_boundPort);
    return fd;
}

void RVH_TcpServer::Started(int result)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_startResult = result;
    m_startedSignal.notify_all();
}

void RVH_TcpServer::Run()
{
    const int listener = OpenListener();
    if (listener < 0) {
        Started(-1);
        return;
    }
    if (m_channels == nullptr)
        m_channels = std::make_unique<RVH_DefaultIOChannelFactory>();
    {
        m_outputs->SetBound(m_settings.totalOutputLimit);
        m_outputs->SetRule(OutputRule{m_settings.outputLimit, m_settings.stallMillis});
        LoopGroup group(m_settings, listener, *m_handlers, *m_channels, m_clock, m_outputs);
        if (!group.isOpen()) {
            close(listener);
            Started(-1);
            return;
        }
        std::vector<std::thread> others;
        // Starts at 1 because this thread runs loop 0: a group of 4 gets three more threads.
        for (int i = 1; i < group.count(); ++i)
            others.emplace_back(&LoopGroup::run, &group, i);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_group = &group;
            // A shutdown() that came before m_group was set had no group to stop; without this
            // check its request would be lost.
            if (m_shutdown)
                group.stop();
        }
        RVH_Log(RVH_LOG_NOTICE, "Thread #%ld has been created to listen on port [%d]",
                static_cast<long>(gettid()), m_boundPort);
        // Reported after m_group is set, so calls made once start() returns 0 can find the group.
        Started(0);
        group.run(0);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // Cleared under the lock before the local group is destroyed, so an outside call
            // either finishes on a live group or sees null.
            m_group = nullptr;
        }
        // The other threads use the group and the listener, so both must outlast them.
        for (std::thread& other : others)
            other.join();
        RVH_Log(RVH_LOG_NOTICE, "Server is shutdown.");
        close(listener);
    }
}

int RVH_TcpServer::start()
{
    std::unique_lock<std::mutex> lock(m_lock);
    // The thread stays joinable until shutdown() joins it, so a second start() is refused even if
    // the loops have ended.
    if (m_listenThread.joinable())
        return -1;
    m_shutdown = false;
    m_startResult = 1;
    try {
        m_listenThread = std::thread(&RVH_TcpServer::Run, this);
    } catch (const std::system_error& failure) {
        RVH_Log(RVH_LOG_WARNING, "Unable to create a thread for TCP server on port [%d], %s",
                m_port, failure.what());
        return -1;
    }
    // Waiting releases m_lock, which Run needs in order to report; testing the value makes
    // spurious wake-ups harmless.
    m_startedSignal.wait(lock, [this] { return m_startResult != 1; });
    const int result = m_startResult;
    // Joining the failed thread leaves it unjoinable, so start() may be tried again.
    if (result != 0) {
        lock.unlock();
        m_listenThread.join();
    }
    return result;
}

void RVH_TcpServer::shutdown()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_shutdown = true;
        if (m_group != nullptr)
            m_group->stop();
    }
    // Joined outside the lock: Run takes m_lock to clear m_group on its way out, and would
    // deadlock otherwise.
    if (m_listenThread.joinable())
        m_listenThread.join();
}

bool RVH_TcpServer::isRunning()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_group != nullptr;
}

void RVH_TcpServer::wake()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_group != nullptr)
        m_group->wake();
}

int RVH_TcpServer::postToSession(RVH_SessionId id, const RVH_Piece& first, const RVH_Piece& second)
{
    // Held through the whole call, which keeps Run from destroying the group meanwhile.
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_group == nullptr)
        return PEL_ERR_SYSTEM;
    return m_group->postToSession(id, first, second);
}

void RVH_TcpServer::postToSessions(const std::vector<RVH_SessionId>& ids, const RVH_Piece& first,
                                   const RVH_Piece& second, const PictureGate::Unit& unit)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_group != nullptr)
        m_group->postToSessions(ids, first, second, unit);
}

void RVH_TcpServer::closeWhenWritten(const std::vector<RVH_SessionId>& ids)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_group != nullptr)
        m_group->closeWhenWritten(ids);
}

}  // namespace pelliton
