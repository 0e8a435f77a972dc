/*
 * Ciphers the payload of one NAL unit in counter mode: the escape bytes are removed, the bytes
 * past the clear prefix are changed in place, and the escapes are put back. The key stays in the
 * object between calls, while the nonce and block counter come from the caller. SetKey therefore
 * goes first, and the units of a stream must pass in order.
 */
#include "rec/SliceCipher.h"

#include <cstring>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "media/nal/NalSyntax.h"
#include "rec/NalCodecTraits.h"

namespace media {
namespace {

constexpr std::size_t AES_BLOCK = 16;

}  // namespace

void SliceCipher::ContextFree::operator()(EVP_CIPHER_CTX* context) const
{
    EVP_CIPHER_CTX_free(context);
}

SliceCipher::SliceCipher() : m_context(EVP_CIPHER_CTX_new()) {}

SliceCipher::~SliceCipher()
{
    // A plain memset here could be optimised away, as the object is about to die.
    OPENSSL_cleanse(m_key, sizeof m_key);
}

void SliceCipher::SetKey(const uint8_t key[16])
{
    std::memcpy(m_key, key, sizeof m_key);
}

bool SliceCipher::Transform(NalCodec codec, const uint8_t nonce[8], uint16_t clearBytes,
                            uint64_t& counter, const uint8_t* nal, std::size_t size,
                            std::vector<uint8_t>& out)
{
    std::vector<uint8_t> rbsp = RemoveEmulationPrevention(nal, size);
    const std::size_t begin = NalHeaderSize(codec) + clearBytes;
    // A unit with nothing between the clear prefix and its last byte goes through unciphered and
    // uses no counter block. With a 1-byte header and 32 clear bytes, a 100-byte RBSP has bytes 33
    // to 98 ciphered.
    if (rbsp.size() > begin + 1) {
        const std::size_t length = rbsp.size() - 1 - begin;
        // The counter block: the recording's nonce, then the 64-bit block counter.
        uint8_t iv[AES_BLOCK];
        std::memcpy(iv, nonce, 8);
        // The counter goes in big-endian, the order in which CTR mode increments the block.
        for (int i = 0; i < 8; ++i)
            iv[8 + i] = static_cast<uint8_t>(counter >> (56 - 8 * i));
        int written = 0;
        if (!m_context ||
            EVP_EncryptInit_ex(m_context.get(), EVP_aes_128_ctr(), nullptr, m_key, iv) != 1 ||
            EVP_EncryptUpdate(m_context.get(), rbsp.data() + begin, &written, rbsp.data() + begin,
                              static_cast<int>(length)) != 1)
            return false;
        // Rounded up, so the next unit never reuses a partly used block: 66 bytes advance the
        // counter by 5.
        counter += (length + AES_BLOCK - 1) / AES_BLOCK;
    }
    out = AddEmulationPrevention(rbsp.data(), rbsp.size());
    return true;
}

}  // namespace media
