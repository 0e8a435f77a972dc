// Small helpers of the socket code: the system's text for an error number and the IPv4 check.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pelliton {

// The system's message for the error number, at most size - 1 characters.
void RVH_ErrorText(int code, char* buffer, size_t size);

// 1 and the address (network order) for a dotted IPv4 text ("255.255.255.255" included), else 0.
int RVH_CheckIpv4(const char* text, uint32_t* address);

}  // namespace pelliton
