// AES-128-CTR over the slice data of one NAL unit: the NAL header and the first `clearBytes` of
// its RBSP stay in clear, and so does the last byte (it holds the stop bit, and a unit must not
// end in zero); emulation prevention is applied to the result, so no start code can appear.
// Encrypting and decrypting are the same operation. One owner thread per instance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "media/rec/RecordingMetadata.h"

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace media {

class SliceCipher {
public:
    SliceCipher();
    ~SliceCipher();
    SliceCipher(const SliceCipher&) = delete;
    SliceCipher& operator=(const SliceCipher&) = delete;

    void SetKey(const uint8_t key[16]);
    // Transforms one escaped slice NAL unit into `out` with the counter blocks from `counter` on,
    // and advances `counter` past the blocks used. False when the cipher fails.
    bool Transform(NalCodec codec, const uint8_t nonce[8], uint16_t clearBytes, uint64_t& counter,
                   const uint8_t* nal, std::size_t size, std::vector<uint8_t>& out);

private:
    struct ContextFree {
        void operator()(EVP_CIPHER_CTX* context) const;
    };
    std::unique_ptr<EVP_CIPHER_CTX, ContextFree> m_context;
    uint8_t m_key[16] = {};
};

}  // namespace media
