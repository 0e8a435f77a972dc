// Encrypts the slices of a recording's access units with the user's key (AES-128-CTR over slice
// data only: NAL and slice headers, parameter sets and SEI stay in clear, so slice types, key
// frames, seeking and frame counts work without the key). Every key frame carries the encryption
// descriptor in an SEI, so a reader can tell the recording is encrypted, check a key before it
// decrypts anything and start at any key frame. One owner thread per instance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "media/rec/RecordingMetadata.h"

namespace media {

class SliceCipher;

class SliceEncryptor {
public:
    // Fills a buffer with unpredictable bytes; false when it cannot.
    using RandomSource = std::function<bool(uint8_t*, std::size_t)>;

    SliceEncryptor();
    ~SliceEncryptor();
    SliceEncryptor(const SliceEncryptor&) = delete;
    SliceEncryptor& operator=(const SliceEncryptor&) = delete;

    // Starts a recording: draws its salt and nonce (from `random`, or the system's generator) and
    // derives the key. False for an empty key or one longer than MAX_USER_KEY_BYTES.
    bool Init(NalCodec codec, const std::vector<uint8_t>& userKey, RandomSource random = nullptr);

    // Encrypts the slices of one Annex B access unit, in decode order, into `out`; a key frame gets
    // the descriptor SEI in front of its first slice. False before Init or when the cipher fails.
    bool EncryptAccessUnit(const uint8_t* unit, std::size_t size, bool keyFrame,
                           std::vector<uint8_t>& out);

    // The descriptor as the next key frame will carry it.
    const EncryptionDescriptor& Descriptor() const { return m_descriptor; }

private:
    NalCodec m_codec = NalCodec::H264;
    EncryptionDescriptor m_descriptor;
    std::unique_ptr<SliceCipher> m_cipher;
    bool m_ready = false;
};

}  // namespace media
