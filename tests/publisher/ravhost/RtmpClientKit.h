// The player's side of RTMP as a test writes it by hand: handshake and the commands up to play.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ravhosttest {

// C0 and C1 of a client.
std::vector<uint8_t> ClientHello();
// connect (application `app`), createStream and play (`name`), in chunks of 128 bytes.
std::vector<uint8_t> PlayCommands(const std::string& app, const std::string& name);
// One command message of AMF0 values given as (name, transaction) and a string argument.
std::vector<uint8_t> Command(const std::string& name, double transaction,
                             const std::string& argument);

}  // namespace ravhosttest
