// Transport stream bytes on their way to the demuxer: the packets from the start of a PES packet
// that declares its length are held back until all of it has come, so that an input that ends
// inside one (a stop cuts the stream anywhere) passes none of it on. The demuxer would hand on
// what there is of it as a whole frame and log it as corrupt. Packets of every stream keep their
// order; a PES packet of undeclared length (the usual video) passes as it comes. One reading
// thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

namespace morvex {

class TsPesGate {
public:
    TsPesGate();

    // Takes the next input bytes, in any chunking, and appends to `out` what may go on.
    void Pass(const uint8_t* data, std::size_t size, std::vector<uint8_t>& out);
    // The input ended: what is held goes on, but for the PES packets it cut off.
    void Finish(std::vector<uint8_t>& out);

private:
    static constexpr std::size_t kPacketSize = 188;
    using Packet = std::array<uint8_t, kPacketSize>;

    // Notes the packet's place in its stream's PES packet, holds it and releases what may go.
    void Take(const Packet& packet, std::vector<uint8_t>& out);
    // Passes on the held packets before the first one of a PES packet still incomplete.
    void Release(std::vector<uint8_t>& out);

    // Passes on every held packet: the stream is damaged, and what it holds can no longer be told.
    void ReleaseAll(std::vector<uint8_t>& out);

    struct Incomplete {
        std::size_t missing = 0;  // the bytes its PES packet still lacks
        uint64_t begun = 0;       // the number of the packet that began it
    };
    // Per PID whose PES packet of declared length has not all come.
    std::map<uint16_t, Incomplete> m_incomplete;
    std::deque<Packet> m_held;
    uint64_t m_firstHeld = 0;  // the number of the packet at the front of m_held
    uint64_t m_next = 0;       // the number the next packet gets
    Packet m_partial{};
    std::size_t m_partialSize = 0;
};

}  // namespace morvex
