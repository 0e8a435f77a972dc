/*
 * Walks the packets from the first byte of `data`, which has to be a sync byte, learns the map's
 * PID from the program association and then lists the streams of the first map section on that
 * PID. The association has to come first, since a map met before it is passed over. Sections are
 * not joined across packets, so only a map that fits in one packet is found.
 */
#include "input/TransportProgramMap.h"

namespace trevox {
namespace {

// The section that starts in the payload of the packet at `packet`, or null.
const uint8_t* SectionOf(const uint8_t* packet, size_t& length)
{
    if ((packet[1] & 0x40) == 0) {
        return nullptr;
    }
    size_t pos = 4;
    const int adaptation = (packet[3] >> 4) & 3;
    if (adaptation == 2 || adaptation == 0) {
        return nullptr;
    }
    if (adaptation == 3) {
        pos += 1 + packet[4];
    }
    if (pos >= kTsPacketSize) {
        return nullptr;
    }
    pos += 1 + packet[pos];  // pointer field
    if (pos + 3 > kTsPacketSize) {
        return nullptr;
    }
    // The 12-bit length counts the bytes after itself, hence the 3 added: a stored 13 makes 16 in
    // all.
    length = 3 + (((packet[pos + 1] & 0x0F) << 8) | packet[pos + 2]);
    return pos + length <= kTsPacketSize ? packet + pos : nullptr;
}

}  // namespace

bool FindTransportProgramMap(const uint8_t* data, size_t size,
                             std::vector<TransportStreamEntry>& out)
{
    int pmtPid = -1;
    for (size_t offset = 0; offset + kTsPacketSize <= size; offset += kTsPacketSize) {
        const uint8_t* packet = data + offset;
        if (packet[0] != kTsSync) {
            return false;
        }
        const int pid = ((packet[1] & 0x1F) << 8) | packet[2];
        size_t length = 0;
        const uint8_t* section = SectionOf(packet, length);
        // From 12 bytes on, `length - 4` cannot wrap below zero and section[11] lies inside the
        // section.
        if (section == nullptr || length < 12) {
            continue;
        }
        if (pid == 0 && section[0] == 0x00) {
            // Program association: the last program's map PID.
            for (size_t i = 8; i + 4 <= length - 4; i += 4) {
                // Program number 0 gives the network PID, not a map's.
                if (((section[i] << 8) | section[i + 1]) != 0) {
                    pmtPid = ((section[i + 2] & 0x1F) << 8) | section[i + 3];
                }
            }
        } else if (pid == pmtPid && section[0] == 0x02) {
            size_t pos = 12 + (((section[10] & 0x0F) << 8) | section[11]);
            out.clear();
            // The section's last 4 bytes are its CRC, not a stream entry.
            while (pos + 5 <= length - 4) {
                const uint16_t esPid =
                    static_cast<uint16_t>(((section[pos + 1] & 0x1F) << 8) | section[pos + 2]);
                out.push_back({esPid, section[pos]});
                pos += 5 + (((section[pos + 3] & 0x0F) << 8) | section[pos + 4]);
            }
            return true;
        }
    }
    return false;
}

}  // namespace trevox
