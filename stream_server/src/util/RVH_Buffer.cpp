/*
 * Keeps the content as one contiguous run inside a heap block: m_drained dead bytes at the front,
 * then m_length live bytes from m_data, then free room. Draining only moves m_data forward; expand
 * later reclaims that front or enlarges the block. Every writer calls expand first and raises
 * m_length only after its bytes are in place, so a failed call leaves the content as it was.
 */
#include "util/RVH_Buffer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/socket.h>

namespace pelliton {

namespace {
constexpr int kReadChunk = 4096;
constexpr int kFirstSize = 256;
constexpr int kPrintfRoom = 64;
constexpr int kRemoveMax = 15;
}  // namespace

RVH_Buffer::~RVH_Buffer()
{
    std::free(m_base);
}

int RVH_Buffer::expand(int n)
{
    if (m_size >= m_drained + m_length + n)
        return 0;
    // Sliding the content to the front frees m_drained bytes at the end, enough for n without
    // allocating. With size 256, drained 100, length 150 and n 50, the 6 free bytes become 106.
    if (m_drained >= n) {
        std::memmove(m_base, m_data, m_length);
        m_data = m_base;
        m_drained = 0;
        return 0;
    }
    // Doubles from at least 256 until everything fits, drained bytes included: 10 drained, 200
    // held and 100 wanted turn 256 into 512. The long lets the size pass the int range so that the
    // next check can refuse it.
    long size = m_size < kFirstSize ? kFirstSize : m_size;
    while (size < static_cast<long>(m_drained) + m_length + n)
        size *= 2;
    if (size > 0x7fffffff)
        return -1;
    if (m_drained != 0) {
        std::memmove(m_base, m_data, m_length);
        m_drained = 0;
    }
    char* base = static_cast<char*>(std::realloc(m_base, size));
    if (base == nullptr) {
        // A failed realloc keeps the old block, where the content may just have moved to the
        // front, so m_data must follow it.
        m_data = m_base;
        return -1;
    }
    m_base = base;
    m_data = base;
    m_size = static_cast<int>(size);
    return 0;
}

int RVH_Buffer::add(const void* bytes, int size)
{
    if (size <= 0)
        return 0;
    if (expand(size) != 0)
        return -1;
    std::memcpy(m_data + m_length, bytes, size);
    m_length += size;
    return 0;
}

int RVH_Buffer::append(const char* text, int size)
{
    if (size <= 0)
        size = text == nullptr ? 0 : static_cast<int>(std::strlen(text));
    return add(text, size);
}

int RVH_Buffer::append(const RVH_Buffer& other)
{
    return add(other.m_data, other.m_length);
}

int RVH_Buffer::printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = vprintf(format, args);
    va_end(args);
    return result;
}

int RVH_Buffer::vprintf(const char* format, va_list args)
{
    if (expand(kPrintfRoom) != 0)
        return -1;
    va_list again;
    // The first vsnprintf uses up args, so a second pass needs its own copy. A 100-character text
    // meeting 64 bytes of room returns 100, and the retry asks for 101 to fit the terminating
    // zero.
    va_copy(again, args);
    int room = m_size - m_drained - m_length;
    int written = std::vsnprintf(m_data + m_length, room, format, args);
    if (written >= room && written >= 0) {
        if (expand(written + 1) != 0) {
            va_end(again);
            return -1;
        }
        room = m_size - m_drained - m_length;
        written = std::vsnprintf(m_data + m_length, room, format, again);
    }
    va_end(again);
    if (written < 0 || written >= room)
        return -1;
    m_length += written;
    return written;
}

void RVH_Buffer::erase(int count)
{
    if (count < m_length) {
        if (count <= 0)
            return;
        m_data += count;
        m_drained += count;
        m_length -= count;
        return;
    }
    // Draining everything resets to the start of the block, making its whole size usable again
    // without a move.
    m_length = 0;
    m_drained = 0;
    m_data = m_base;
}

int RVH_Buffer::remove(char* destination)
{
    // The destination needs room for 15 bytes and gets no terminating zero.
    const int count = m_length < kRemoveMax ? m_length : kRemoveMax;
    if (count > 0)
        std::memcpy(destination, m_data, count);
    erase(count);
    return count;
}

int RVH_Buffer::read(int socket, bool* drained)
{
    // No FIONREAD first: a request fits one chunk, and a larger input is read in chunks that
    // grow with what is held, so one call usually does.
    const int ready = m_length < kReadChunk ? kReadChunk : m_length;
    if (expand(ready) != 0)
        return -1;
    // With MSG_DONTWAIT an empty socket also gives -1, and *drained is then left unset.
    const ssize_t got = recv(socket, m_data + m_length, ready, MSG_DONTWAIT);
    if (got < 0)
        return -1;
    // Less than asked for: nothing was left.
    if (drained != nullptr)
        *drained = got < ready;
    m_length += static_cast<int>(got);
    return static_cast<int>(got);
}

const char* RVH_Buffer::c_str()
{
    if (m_base == nullptr)
        return "";
    if (expand(1) != 0)
        return nullptr;
    // The zero is not counted in m_length, so the next append overwrites it.
    m_data[m_length] = '\0';
    return m_data;
}

}  // namespace pelliton
