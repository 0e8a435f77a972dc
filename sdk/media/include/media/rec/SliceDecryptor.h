// Decrypts the slices of a recording written by SliceEncryptor. It learns the encryption from
// the descriptor SEI of each key frame, checks the key there before decrypting anything, and
// passes the access units of a recording without encryption through. One owner thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "media/rec/RecordingKey.h"
#include "media/rec/RecordingMetadata.h"

namespace media {

class SliceCipher;

enum class DecryptResult {
    Clear,         // no encryption seen: the unit is passed through
    Decrypted,     // the unit's slices were decrypted
    WrongKey,      // the recording's key check refuses the user's key
    NeedKeyFrame,  // encrypted, but no descriptor since the start or Reset: skip to a key frame
    Unsupported,   // a descriptor of an algorithm this build does not know, or a key too long
    Malformed,     // the unit's SEI could not be read
};

class SliceDecryptor {
public:
    // `userKey`: the key's bytes (see RecordingKey::UserKeyBytes).
    SliceDecryptor(NalCodec codec, std::vector<uint8_t> userKey);
    ~SliceDecryptor();
    SliceDecryptor(const SliceDecryptor&) = delete;
    SliceDecryptor& operator=(const SliceDecryptor&) = delete;

    // Decrypts one Annex B access unit, in decode order, into `out`. On Clear `out` is left empty
    // and the unit is used as it stands; on any other result than Decrypted `out` is left empty
    // too: nothing undecrypted is shown.
    DecryptResult DecryptAccessUnit(const uint8_t* unit, std::size_t size,
                                    std::vector<uint8_t>& out);

    // After a seek: units wait for the next key frame's descriptor.
    void Reset() { m_synchronised = false; }

private:
    DecryptResult Adopt(const EncryptionDescriptor& descriptor);

    NalCodec m_codec;
    std::vector<uint8_t> m_userKey;
    std::unique_ptr<SliceCipher> m_cipher;
    RecordingKey m_key;
    EncryptionDescriptor m_descriptor;
    bool m_haveKey = false;       // m_key belongs to m_descriptor's salt and iterations
    bool m_encrypted = false;     // a descriptor has been seen
    bool m_synchronised = false;  // m_descriptor.counter is the next slice's counter
    bool m_wrongKey = false;      // the last descriptor refused the key
};

}  // namespace media
