/*
 * Tests TCP ports, makes random stream names and numbers tasks. Kernel random bytes pass through
 * RandomWord and RandomBelow to DrawName, and MakeStreamName offers each name to the caller's
 * isTaken. The task counter is the only state kept between calls.
 */
#include "probe/TaskHelpers.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include <netinet/in.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mediaprobe {
namespace {

constexpr int kNameDraws = 1000;

uint32_t RandomWord()
{
    uint32_t word = 0;
    auto* bytes = reinterpret_cast<uint8_t*>(&word);
    std::size_t filled = 0;
    while (filled < sizeof word) {
        // getrandom may deliver fewer bytes or be interrupted, so the loop goes on from filled;
        // other errors throw, out through MakeStreamName too.
        const ssize_t got = getrandom(bytes + filled, sizeof word - filled, 0);
        if (got > 0)
            filled += static_cast<std::size_t>(got);
        else if (got < 0 && errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    return word;
}

// A uniform value in [0, bound): draws above the last whole multiple of `bound` are drawn again.
uint32_t RandomBelow(uint32_t bound)
{
    // For bound 10 the limit is 4294967290: the six words from there up would favour 0 to 5. The
    // bound must not be 0, as it is the divisor.
    const uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
    uint32_t word = RandomWord();
    while (word >= limit)
        word = RandomWord();
    return word % bound;
}

std::string DrawName()
{
    // Lengths run from 5 to 19.
    const uint32_t length = 5 + RandomBelow(15);
    std::string name;
    name.reserve(length);
    for (uint32_t i = 0; i < length; ++i) {
        if (RandomBelow(2) == 1)
            name.push_back(static_cast<char>('a' + RandomBelow(26)));
        else
            name.push_back(static_cast<char>('0' + RandomBelow(10)));
    }
    return name;
}

}  // namespace

bool IsTcpPortFree(int port)
{
    if (port < 0 || port > 65535)
        return false;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // The bind is the whole test; closing the socket gives the port back.
    const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return bound;
}

std::string MakeStreamName(const std::function<bool(const std::string&)>& isTaken)
{
    for (int draw = 0; draw < kNameDraws; ++draw) {
        std::string name = DrawName();
        if (!isTaken || !isTaken(name))
            return name;
    }
    // Empty means that all 1000 draws were taken.
    return {};
}

int NextTaskId()
{
    static std::atomic<int> s_next{0};
    // fetch_add returns the old value, so ids start at 0 and concurrent callers get different
    // ones.
    return s_next.fetch_add(1);
}

}  // namespace mediaprobe
