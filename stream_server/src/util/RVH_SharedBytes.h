// Bytes held once and read by many (an HLS segment and every reply that sends it); they go when
// the last holder lets go.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace pelliton {

using RVH_SharedBytes = std::shared_ptr<const std::vector<uint8_t>>;

}  // namespace pelliton
