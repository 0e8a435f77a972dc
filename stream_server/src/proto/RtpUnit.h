// What a UDP client track takes whole or not at all: the RTP packets of one picture, one audio
// packet, a parameter-set packet for a joining player, or an RTCP sender report or BYE. A large
// picture comes in several parts, so that its first packets leave before its last arrive; the
// later parts follow the first part's fate. Made once by the fan-out and shared, unchanged, by
// every track it is queued to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/OutputCharge.h"
#include "net/PictureGate.h"

namespace pelliton {

struct RtpUnit {
    enum Kind { PICTURE, SOUND, SETUP, REPORT, BYE };

    explicit RtpUnit(Kind unitKind) : kind(unitKind) {}
    void Append(const uint8_t* packet, std::size_t size)
    {
        bytes.insert(bytes.end(), packet, packet + size);
        ends.push_back(bytes.size());
    }
    bool Empty() const { return ends.empty(); }
    // Packet `index`: where it starts and how long it is.
    const uint8_t* Packet(std::size_t index) const
    {
        return bytes.data() + (index == 0 ? 0 : ends[index - 1]);
    }
    std::size_t PacketSize(std::size_t index) const
    {
        return ends[index] - (index == 0 ? 0 : ends[index - 1]);
    }

    // What the unit is to a track that falls behind.
    PictureGate::Unit GateUnit() const
    {
        if (kind == PICTURE)
            return {PictureGate::PICTURE, key, continues};
        return {kind == SOUND ? PictureGate::SOUND : PictureGate::NOT_MEDIA, false, false};
    }

    Kind kind;
    // A picture a decoder can start from (its parameter sets in front).
    bool key = false;
    // A later part of the picture of the unit before it: taken when that part was, else lost.
    bool continues = false;
    std::vector<uint8_t> bytes;     // the packets one after another
    std::vector<std::size_t> ends;  // where each packet ends in `bytes`
    // Its bytes on the listener's account once a track takes it, however many do.
    mutable OutputCharge charge;
};

}  // namespace pelliton
