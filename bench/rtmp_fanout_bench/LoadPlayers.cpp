// Many RTMP players in one process: each shakes hands, plays rtmp://127.0.0.1:<port>/<app>/<name>,
// then reads and acknowledges what arrives until the time is up. Prints the players that received
// media and the bytes received in all.
// Usage: rtmp_fanout_load <port> <app> <name> <players> <seconds>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// The size of each of the RTMP handshake blocks C1, C2, S1 and S2; C0 and S0 are one byte each.
constexpr std::size_t kHandshake = 1536;
// Bytes received between two acknowledgements. A server may hold back media when a player does not
// acknowledge.
constexpr uint64_t kWindow = 2500000;

// An AMF0 string is the marker 2, a length of two bytes with the high byte first, then the text,
// which must therefore stay below 65536 bytes.
void Amf0String(std::vector<uint8_t>& out, const std::string& text)
{
    out.push_back(0x02);
    out.push_back(static_cast<uint8_t>(text.size() >> 8));
    out.push_back(static_cast<uint8_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

void Amf0Number(std::vector<uint8_t>& out, double value)
{
    // The bits of the double are copied out and written highest byte first, whatever the byte
    // order of the machine: 1.0 becomes 00 3F F0 followed by six zero bytes.
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    out.push_back(0x00);
    for (int shift = 56; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(bits >> shift));
}

// Property names inside an AMF0 object carry no type marker, which is the only difference from
// Amf0String.
void Key(std::vector<uint8_t>& out, const std::string& key)
{
    out.push_back(static_cast<uint8_t>(key.size() >> 8));
    out.push_back(static_cast<uint8_t>(key.size()));
    out.insert(out.end(), key.begin(), key.end());
}

// One command message on chunk stream 3, cut into 128-byte chunks.
void Message(std::vector<uint8_t>& out, uint32_t streamId, const std::vector<uint8_t>& body)
{
    // A full chunk header: chunk stream 3, a time stamp of zero in three bytes, the body length in
    // three, type 20 for an AMF0 command, and the message stream id in four bytes with the lowest
    // first. Only the low byte of the id is filled in, so it must stay below 256.
    const uint8_t header[] = {0x03,
                              0,
                              0,
                              0,
                              static_cast<uint8_t>(body.size() >> 16),
                              static_cast<uint8_t>(body.size() >> 8),
                              static_cast<uint8_t>(body.size()),
                              20,
                              static_cast<uint8_t>(streamId),
                              0,
                              0,
                              0};
    out.insert(out.end(), header, header + sizeof header);
    // 128 bytes is the chunk size RTMP starts with, and this player never announces another. Each
    // further chunk begins with 0xC3, a one-byte header that continues chunk stream 3: a body of
    // 300 bytes goes out as 128, 128 and 44 with two such bytes between.
    for (std::size_t at = 0; at < body.size(); at += 128) {
        if (at > 0)
            out.push_back(0xC3);
        const std::size_t take = body.size() - at < 128 ? body.size() - at : 128;
        out.insert(out.end(), body.begin() + static_cast<std::ptrdiff_t>(at),
                   body.begin() + static_cast<std::ptrdiff_t>(at + take));
    }
}

// Builds everything the player sends after the handshake answer as one block: C2, connect,
// createStream and play. The commands do not wait for each other's replies, which saves the player
// from parsing any.
std::vector<uint8_t> PlayRequest(const std::string& app, const std::string& name)
{
    std::vector<uint8_t> out(kHandshake, 0);  // C2
    std::vector<uint8_t> connect;
    Amf0String(connect, "connect");
    Amf0Number(connect, 1);
    // Marker 3 opens the command object and marker 9 below closes it; the Key calls between them
    // name its properties.
    connect.push_back(0x03);
    Key(connect, "app");
    Amf0String(connect, app);
    Key(connect, "tcUrl");
    Amf0String(connect, "rtmp://127.0.0.1/" + app);
    Key(connect, "");
    connect.push_back(0x09);
    Message(out, 0, connect);
    std::vector<uint8_t> create;
    Amf0String(create, "createStream");
    Amf0Number(create, 2);
    // Marker 5 is AMF0 null: this command has no command object.
    create.push_back(0x05);
    Message(out, 0, create);
    std::vector<uint8_t> play;
    Amf0String(play, "play");
    Amf0Number(play, 3);
    play.push_back(0x05);
    Amf0String(play, name);
    // Sent on message stream 1 without reading the createStream reply, so it relies on the server
    // giving out 1 as the first stream id.
    Message(out, 1, play);
    return out;
}

bool SendAll(int fd, const std::vector<uint8_t>& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a connection
        // closed by the server into an error return; a SIGPIPE would end the process with all its
        // players.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

void Player(int port, const std::string& app, const std::string& name,
            std::chrono::steady_clock::time_point end, std::atomic<uint64_t>& total,
            std::atomic<int>& fed)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A read gives up after one second with EAGAIN, so that both loops below get to check the
    // deadline when nothing arrives.
    timeval wait{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return;
    }
    // C0, the protocol version 3, and C1 in one block.
    std::vector<uint8_t> hello(1 + kHandshake, 0);
    hello[0] = 3;
    std::vector<uint8_t> buffer(65536);
    std::size_t handshake = 0;
    bool ok = SendAll(fd, hello);
    while (ok && handshake < 1 + 2 * kHandshake && std::chrono::steady_clock::now() < end) {
        // S0, S1 and S2 make 3073 bytes and may come in pieces. No more than the remainder is
        // asked for, so anything after the handshake is left for the counting loop.
        const ssize_t n = recv(fd, buffer.data(), 1 + 2 * kHandshake - handshake, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN))
            ok = false;
        handshake += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    ok = ok && SendAll(fd, PlayRequest(app, name));
    uint64_t received = 0;
    uint64_t acknowledged = 0;
    while (ok && std::chrono::steady_clock::now() < end) {
        const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
        if (n == 0 || (n < 0 && errno != EAGAIN))
            break;
        if (n < 0)
            continue;
        received += static_cast<uint64_t>(n);
        // The acknowledgement is message type 3 on chunk stream 2, with the byte count so far in
        // four bytes, highest first. If 2550000 bytes have come in when the window is passed, it
        // ends in 00 26 E8 F0, and the next is due at 5050000. The count sent wraps at 4 GiB while
        // `received` goes on.
        if (received - acknowledged >= kWindow) {
            acknowledged = received;
            const uint32_t value = static_cast<uint32_t>(received);
            const std::vector<uint8_t> ack = {0x02,
                                              0,
                                              0,
                                              0,
                                              0,
                                              0,
                                              4,
                                              3,
                                              0,
                                              0,
                                              0,
                                              0,
                                              static_cast<uint8_t>(value >> 24),
                                              static_cast<uint8_t>(value >> 16),
                                              static_cast<uint8_t>(value >> 8),
                                              static_cast<uint8_t>(value)};
            ok = SendAll(fd, ack);
        }
    }
    close(fd);
    total += received;
    // More than the replies to the commands: media arrived.
    if (received > 100000)
        ++fed;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: rtmp_fanout_load <port> <app> <name> <players> <seconds>\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const int players = std::atoi(argv[4]);
    // One deadline is fixed before the first thread starts, so players that start later read for a
    // shorter time but all end together.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[5]));
    std::atomic<uint64_t> total{0};
    std::atomic<int> fed{0};
    std::vector<std::thread> threads;
    // A thread copies its arguments; std::ref makes all players add to the same two counters.
    for (int i = 0; i < players; ++i)
        threads.emplace_back(Player, port, std::string(argv[2]), std::string(argv[3]), end,
                             std::ref(total), std::ref(fed));
    // The counters live in this function, so every player must have finished before they are
    // printed and go out of scope.
    for (std::thread& thread : threads)
        thread.join();
    std::printf("fed=%d bytes=%llu\n", fed.load(), static_cast<unsigned long long>(total.load()));
    // Ends with 0 even if no player was fed; the printed line carries the result.
    return 0;
}
