/*
 * Derives key material from a user key with OpenSSL's PBKDF2 over HMAC-SHA256, and compares part
 * of it with the key check stored in a descriptor. The first 16 bytes are the AES key; the key
 * check is taken from the bytes after it, so storing it does not store the key. Derive must have
 * succeeded before Matches or CopyKeyCheck means anything.
 */
#include "media/rec/RecordingKey.h"

#include <cstring>

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace media {
namespace {

constexpr std::size_t AES_KEY_SIZE = 16;

}  // namespace

// The key ends at the first zero byte, or at `size` if there is none. A null buffer gives an empty
// key, which Derive refuses.
std::vector<uint8_t> RecordingKey::UserKeyBytes(const uint8_t* buffer, std::size_t size)
{
    if (buffer == nullptr)
        return {};
    const void* nul = std::memchr(buffer, 0, size);
    const std::size_t length =
        nul ? static_cast<std::size_t>(static_cast<const uint8_t*>(nul) - buffer) : size;
    return {buffer, buffer + length};
}

bool RecordingKey::Derive(const std::vector<uint8_t>& userKey,
                          const EncryptionDescriptor& descriptor)
{
    // These limits also come before the casts to int below.
    if (userKey.empty() || userKey.size() > MAX_USER_KEY_BYTES ||
        descriptor.algorithm != ENCRYPTION_AES128_CTR ||
        descriptor.keyDerivation != KEY_DERIVATION_PBKDF2 || descriptor.iterations == 0 ||
        descriptor.iterations > MAX_KEY_DERIVATION_ITERATIONS)
        return false;
    return PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(userKey.data()),
                             static_cast<int>(userKey.size()), descriptor.salt,
                             sizeof descriptor.salt, static_cast<int>(descriptor.iterations),
                             EVP_sha256(), sizeof m_material, m_material) == 1;
}

bool RecordingKey::Matches(const EncryptionDescriptor& descriptor) const
{
    // Takes the same time wherever the bytes differ.
    return CRYPTO_memcmp(m_material + AES_KEY_SIZE, descriptor.keyCheck,
                         sizeof descriptor.keyCheck) == 0;
}

void RecordingKey::CopyKeyCheck(EncryptionDescriptor& descriptor) const
{
    std::memcpy(descriptor.keyCheck, m_material + AES_KEY_SIZE, sizeof descriptor.keyCheck);
}

}  // namespace media
