// Transport stream bytes on their way to the demuxer: the packets of a PES packet that declares its
// length are held back until all of it has come, so that an input that ends inside one (a stop cuts
// the stream anywhere) passes none of it on. The demuxer would hand on what there is of it as a
// whole frame and log it as corrupt. Only that stream's packets wait, and not for long: the packets
// of other streams pass as they come, and a PES packet that a lost packet keeps from completing (a
// sparse stream's, whose next packet may be seconds away) is passed on as it is once the input has
// gone well past its start. Each stream's packets keep their order; a PES packet of undeclared
// length (the usual video) passes as it comes. One reading thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace morvex {

class TsPesGate {
public:
    // How many packets of input may follow the start of a PES packet still incomplete before its
    // packets go on regardless: well past the span of the largest PES packet a stream interleaves
    // (64 KB, some 360 packets of its own).
    static constexpr uint64_t kMostHeldPackets = 1024;

    TsPesGate();

    // Takes the next input bytes, in any chunking, and appends to `out` what may go on.
    void Pass(const uint8_t* data, std::size_t size, std::vector<uint8_t>& out);
    // The input ended: the PES packets it cut off are dropped.
    void Finish();

private:
    static constexpr std::size_t kPacketSize = 188;
    using Packet = std::array<uint8_t, kPacketSize>;

    struct Incomplete {
        std::size_t missing = 0;  // the bytes its PES packet still lacks
        uint64_t begun = 0;       // the number of the packet that began it
        std::vector<Packet> held;
    };

    // Notes the packet's place in its stream's PES packet and passes it on, or holds it.
    void Take(const Packet& packet, std::vector<uint8_t>& out);
    // Passes on a stream's held packets and forgets its PES packet.
    void Release(std::map<uint16_t, Incomplete>::iterator stream, std::vector<uint8_t>& out);
    // Passes on the packets of PES packets begun more than kMostHeldPackets packets ago.
    void ReleaseStale(std::vector<uint8_t>& out);
    // Passes on every held packet: the stream is damaged, and what it holds can no longer be told.
    void ReleaseAll(std::vector<uint8_t>& out);

    // Per PID whose PES packet of declared length has not all come.
    std::map<uint16_t, Incomplete> m_incomplete;
    uint64_t m_next = 0;  // the number the next packet gets
    Packet m_partial{};
    std::size_t m_partialSize = 0;
};

}  // namespace morvex
