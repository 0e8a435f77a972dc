// Growable byte buffer with a drained front: the connections' input buffers and the header text
// of outgoing messages. Not locked; its owner (the loop thread or one task) uses it alone.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace pelliton {

class RVH_Buffer {
public:
    RVH_Buffer() = default;
    ~RVH_Buffer();
    RVH_Buffer(const RVH_Buffer&) = delete;
    RVH_Buffer& operator=(const RVH_Buffer&) = delete;

    // Appends raw bytes; 0, or -1 when memory runs out (the content is unchanged).
    int add(const void* bytes, int size);
    // A size of 0 or less means the text up to its terminating zero.
    int append(const char* text, int size = 0);
    int append(const RVH_Buffer& other);
    // Formatted append; the characters written, or -1.
    int printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int vprintf(const char* format, va_list args);
    // Drains count bytes from the front.
    void erase(int count);
    // Copies and drains up to 15 bytes from the front (for logging ignored input).
    int remove(char* destination);
    // One non-blocking receive from the socket: bytes read, 0 when the peer closed, -1 on error.
    // drained (when given) tells whether the receive came back short of what it asked for, so
    // only bytes that arrive later (and are reported anew) remain.
    int read(int socket, bool* drained = nullptr);
    // Room for n more bytes after the content; 0 or -1.
    int expand(int n);
    // The content followed by a zero byte ("" for a buffer that never held anything).
    const char* c_str();

    char* data() const { return m_data; }
    int length() const { return m_length; }
    int size() const { return m_size; }
    int drained() const { return m_drained; }
    // Counts n bytes written directly after the content.
    void grow(int n) { m_length += n; }

private:
    char* m_base = nullptr;
    char* m_data = nullptr;
    int m_drained = 0;
    int m_size = 0;
    int m_length = 0;
};

}  // namespace pelliton
