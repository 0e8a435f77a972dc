#include "decode/DecoderShare.h"

#include <sched.h>

#include <algorithm>
#include <utility>

namespace kinetra {
namespace {

int AffinityCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof(set), &set) == 0 ? std::max(1, CPU_COUNT(&set)) : 1;
}

}  // namespace

DecoderShare& DecoderShare::Process()
{
    // Never destroyed: a port closed while the process exits still gives its seat back.
    static DecoderShare* const share = new DecoderShare(AffinityCores());
    return *share;
}

DecoderShare::DecoderShare(int cores) : m_cores(cores) {}

DecoderShare::Seat DecoderShare::Take()
{
    ++m_open;
    return Seat(this);
}

DecoderShare::Seat::~Seat()
{
    if (m_share != nullptr) {
        --m_share->m_open;
    }
}

DecoderShare::Seat::Seat(Seat&& other) noexcept : m_share(std::exchange(other.m_share, nullptr)) {}

DecoderShare::Seat& DecoderShare::Seat::operator=(Seat&& other) noexcept
{
    if (this != &other) {
        Seat gone(std::move(*this));
        m_share = std::exchange(other.m_share, nullptr);
    }
    return *this;
}

int DecoderShare::Threads() const
{
    return ThreadsFor(m_open, m_cores);
}

bool DecoderShare::Changed(int threads) const
{
    const int before = Running(threads, m_cores);
    const int now = Running(ThreadsFor(m_open, m_cores), m_cores);
    return std::max(before, now) >= 2 * std::min(before, now);
}

int DecoderShare::ThreadsFor(int openDecoders, int cores)
{
    // Alone, libavcodec's own choice: as many frame threads as the cores this process may run
    // on, plus one. Beside others the decoders share the cores: a frame thread beyond a core's
    // share adds a hand-over and two wake-ups per picture, decodes its picture with the caches
    // cold, and crowds out the GUI thread that must paint every window in time.
    return openDecoders <= 1 ? 0 : std::max(1, cores / openDecoders);
}

int DecoderShare::Running(int threads, int cores)
{
    if (threads > 0) {
        return threads;
    }
    // libavcodec's own choice, which it caps.
    constexpr int kMostAutomaticThreads = 16;
    return cores > 1 ? std::min(cores + 1, kMostAutomaticThreads) : 1;
}

}  // namespace kinetra
