// A player of one RTP track over UDP on 127.0.0.1 with the receive buffer the system gives every
// socket: it reads on a thread of its own as promptly as the machine lets it, as a player's
// network thread does, and keeps what came, for counting the pictures that arrived whole.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "testkit/HighRatePictures.h"

namespace testnet {

// One datagram read with the control messages that the socket's options ask for (a drop count,
// an arrival time).
struct Datagram {
    // Reads the next datagram of `socket`; its size, 0 or less when none came.
    ssize_t Read(int socket);

    uint8_t bytes[2048];
    alignas(cmsghdr) uint8_t control[64];
    iovec data{};
    msghdr message{};
};

// A UDP socket bound to a free port of the loopback `address` (all of 127/8 is the machine's
// own), its receive buffer the system's own unless `receiveBuffer` > 0; -1 on failure. Its port
// goes to `port`.
int BoundUdpSocket(int* port, int receiveBuffer = 0, const char* address = "127.0.0.1");

class UdpPicturePlayer {
public:
    UdpPicturePlayer();
    // Closes the socket once the reading thread has ended.
    ~UdpPicturePlayer();
    UdpPicturePlayer(const UdpPicturePlayer&) = delete;
    UdpPicturePlayer& operator=(const UdpPicturePlayer&) = delete;

    // The port to name in the SETUP's client_port; 0 when no socket could be bound.
    int Port() const { return m_port; }
    // Reads until the packet `last` comes or nothing has come for 3 s.
    void Start(std::vector<uint8_t> last);
    // What came, in order, once the reading has ended.
    std::vector<std::vector<uint8_t>> Received();
    // The packets its own receive buffer had no room for (the system dropped them), once the
    // reading has ended: a player the machine did not run in time loses these, whatever the
    // server sent.
    int Dropped();

private:
    int m_socket = -1;
    int m_port = 0;
    std::vector<std::vector<uint8_t>> m_received;
    int m_dropped = 0;
    std::thread m_reader;
};

// How many pictures of `sent` (the stream's video packets in order, each picture ending at a
// marker bit) `received` holds whole (each of their packets, unchanged) and how many cut (some of
// their packets, not all, or changed).
struct PictureCount {
    int whole = 0;
    int cut = 0;
};
PictureCount CountPictures(const std::vector<std::vector<uint8_t>>& sent,
                           const std::vector<std::vector<uint8_t>>& received);
inline int WholePictures(const std::vector<std::vector<uint8_t>>& sent,
                         const std::vector<std::vector<uint8_t>>& received)
{
    return CountPictures(sent, received).whole;
}

// A camera's 6 s stream whose key pictures (each second) the UDP pacing spreads past the pictures
// after them: 25 KB pictures between, 12 Mbit/s with key pictures of 0.9 MB. A player that reads
// promptly gets at least kMostPicturesWhole of its 150 pictures whole.
struct KeyPictureRow {
    const char* name;
    std::size_t keyBytes;
};
inline const KeyPictureRow kKeyPictureRows[] = {
    {"Key450KB", 450 * 1000}, {"Key900KB", 900 * 1000}, {"Key2MB", 2000 * 1000}};
constexpr int kKeyPictureSeconds = 6;
constexpr int kMostPicturesWhole = 120;
inline pstest::PictureShape KeyPictureShape(const KeyPictureRow& row)
{
    return {row.keyBytes, 0, 25 * 1000, false};
}

}  // namespace testnet
