#include "proto/RtpPortPool.h"

namespace pelliton {

RtpPortPool& RtpPortPool::Instance()
{
    // Never destroyed: sockets closed by the publish manager's destructor at exit still give
    // their ports back.
    static RtpPortPool* pool = new RtpPortPool();
    return *pool;
}

int RtpPortPool::Take()
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (int i = 0; i < kPairs; ++i) {
        if (!m_taken[static_cast<std::size_t>(i)]) {
            m_taken[static_cast<std::size_t>(i)] = true;
            return kBasePort + 2 * i;
        }
    }
    return 0;
}

void RtpPortPool::Release(int rtpPort)
{
    const int pair = (rtpPort - kBasePort) / 2;
    if (rtpPort < kBasePort || pair >= kPairs)
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    m_taken[static_cast<std::size_t>(pair)] = false;
}

}  // namespace pelliton
