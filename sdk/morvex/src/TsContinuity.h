// Keeps the continuity counters of a transport stream that a host feeds again from its start (a
// recording played in a loop): the first packet of each stream after the restart would break its
// stream's count, and the demuxer would flag the whole picture before it as corrupt and log it.
// A break at a packet that starts a new payload is renumbered to follow on; a break inside a
// payload is a real loss and stays. Works on the bytes in place, in any chunking; one reading
// thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace morvex {

class TsContinuity {
public:
    TsContinuity();

    void Mend(uint8_t* data, std::size_t size);

private:
    // Decides on the packet whose first four bytes are in m_header; its fourth is `countByte`.
    void MendPacket(uint8_t& countByte);

    static constexpr std::size_t kPacketSize = 188;
    std::array<int8_t, 8192> m_lastCount;  // per PID; -1 before its first packet
    std::array<uint8_t, 8192> m_shift{};   // per PID: added to the counts since its restart
    std::array<uint8_t, 4> m_header{};
    std::size_t m_position = 0;  // in the current packet
    // The packet before this one began with a sync byte exactly one packet earlier: renumbering
    // never touches bytes that are not a packet's.
    bool m_inStep = false;
    bool m_previousSynced = false;
};

}  // namespace morvex
