// The cores that the video decoders open side by side share: whoever decodes a stream holds a
// seat while it does, and a decoder's frame threads are its share of the cores over the seats
// taken. Every port uses the process's share; a test makes its own with the cores it names. Any
// thread.
#pragma once

#include <atomic>

namespace kinetra {

class DecoderShare {
public:
    // Shared over the cores this process may run on when its first decoder opens.
    static DecoderShare& Process();
    explicit DecoderShare(int cores);
    DecoderShare(const DecoderShare&) = delete;
    DecoderShare& operator=(const DecoderShare&) = delete;

    // One decoding stream's place in the count, given back when it goes.
    class Seat {
    public:
        Seat() = default;
        ~Seat();
        Seat(Seat&& other) noexcept;
        Seat& operator=(Seat&& other) noexcept;
        Seat(const Seat&) = delete;
        Seat& operator=(const Seat&) = delete;

    private:
        friend class DecoderShare;
        explicit Seat(DecoderShare* share) : m_share(share) {}
        DecoderShare* m_share = nullptr;
    };

    Seat Take();
    // The frame threads for a decoder holding a seat now; 0 for libavcodec's own choice.
    int Threads() const;
    // Whether a decoder opened with `threads` now holds half or twice its share or further off,
    // which is worth opening it again for.
    bool Changed(int threads) const;
    // The frame threads for each of `openDecoders` decoders on `cores`.
    static int ThreadsFor(int openDecoders, int cores);

private:
    // The threads libavcodec runs when asked for `threads` on `cores`.
    static int Running(int threads, int cores);

    const int m_cores;
    std::atomic<int> m_open{0};
};

}  // namespace kinetra
