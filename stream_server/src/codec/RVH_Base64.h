// Standard base64 (RFC 4648 section 4) with "=" padding and no line breaks; used for SDP
// parameter sets and keys.
#pragma once

#include <cstdint>
#include <string>

namespace pelliton {

// The text of the bytes; empty for no data.
std::string RVH_Base64Encode(int length, const uint8_t* data);

}  // namespace pelliton
