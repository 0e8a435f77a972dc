// Whether an Annex B access unit holds a random-access picture; the container's own key flags are
// not trusted, as program streams rarely carry them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morvex {

// videoCodec: a VideoCodec code of the media header (H.264 or H.265).
bool HasKeyPicture(const uint8_t* data, std::size_t size, uint16_t videoCodec);

}  // namespace morvex
