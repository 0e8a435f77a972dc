// The AES key of an encrypted recording, derived from the user's key and the recording's
// encryption descriptor. The user key is its bytes up to the first NUL: the player hands at most
// 16 of them, the converter at most 31. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/rec/RecordingMetadata.h"

namespace media {

constexpr std::size_t MAX_USER_KEY_BYTES = 31;
// What the writer spends on the key derivation; a reader refuses more than the maximum, which a
// crafted file could otherwise use to stall it.
constexpr uint32_t KEY_DERIVATION_ITERATIONS = 10000;
constexpr uint32_t MAX_KEY_DERIVATION_ITERATIONS = 1000000;

class RecordingKey {
public:
    // The user key's bytes of a buffer: up to the first NUL.
    static std::vector<uint8_t> UserKeyBytes(const uint8_t* buffer, std::size_t size);

    // Derives the key for `descriptor` (its salt and iterations; PBKDF2-HMAC-SHA256 giving the
    // AES key and the key check). False for an empty or too long user key, or a descriptor of an
    // algorithm or derivation this build does not know.
    bool Derive(const std::vector<uint8_t>& userKey, const EncryptionDescriptor& descriptor);

    // True when the key derived was the recording's: its key check matches.
    bool Matches(const EncryptionDescriptor& descriptor) const;
    // The key check this key gives, for a writer's descriptor.
    void CopyKeyCheck(EncryptionDescriptor& descriptor) const;

    const uint8_t* AesKey() const { return m_material; }

private:
    uint8_t m_material[32] = {};  // AES key, then key check
};

}  // namespace media
