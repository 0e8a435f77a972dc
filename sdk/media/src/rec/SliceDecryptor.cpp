/*
 * Decrypts a recording one access unit at a time with parameters found in the stream itself.
 * DecryptAccessUnit hands each encryption descriptor it meets in an SEI unit to Adopt, which
 * readies the key, and runs the slices after it through the cipher. The key, the counter and the
 * status flags carry over between calls, so access units must come in recording order. While no
 * descriptor has been seen the result is Clear and `out` stays empty.
 */
#include "media/rec/SliceDecryptor.h"

#include <cstring>
#include <utility>

#include "media/nal/NalSyntax.h"
#include "media/rec/SeiMetadata.h"
#include "rec/NalCodecTraits.h"
#include "rec/SliceCipher.h"

namespace media {

SliceDecryptor::SliceDecryptor(NalCodec codec, std::vector<uint8_t> userKey)
    : m_codec(codec), m_userKey(std::move(userKey)), m_cipher(std::make_unique<SliceCipher>())
{
}

SliceDecryptor::~SliceDecryptor() = default;

// The key depends on salt and iteration count, but the nonce and counter are taken from every
// descriptor, so decryption can resume at any of them, for instance after a seek.
DecryptResult SliceDecryptor::Adopt(const EncryptionDescriptor& descriptor)
{
    m_encrypted = true;
    // The descriptor repeats at every key frame; derive again only when the recording changed.
    const bool sameRecording =
        m_haveKey && descriptor.iterations == m_descriptor.iterations &&
        std::memcmp(descriptor.salt, m_descriptor.salt, sizeof descriptor.salt) == 0;
    if (!sameRecording) {
        // Cleared first, so that a failed derivation is not taken for a usable key when the same
        // descriptor comes again.
        m_haveKey = false;
        if (!m_key.Derive(m_userKey, descriptor))
            return DecryptResult::Unsupported;
        m_haveKey = true;
        m_cipher->SetKey(m_key.AesKey());
    }
    m_descriptor = descriptor;
    m_wrongKey = !m_key.Matches(descriptor);
    m_synchronised = !m_wrongKey;
    if (m_wrongKey)
        return DecryptResult::WrongKey;
    return DecryptResult::Decrypted;
}

DecryptResult SliceDecryptor::DecryptAccessUnit(const uint8_t* unit, std::size_t size,
                                                std::vector<uint8_t>& out)
{
    // Filled only at the very end, so every other result leaves it empty.
    out.clear();
    const std::vector<NalSpan> nals = SplitAnnexB(unit, size);
    // Units are rebuilt only once a slice is decrypted: a clear recording is never copied.
    std::vector<uint8_t> result;
    std::vector<uint8_t> decrypted;
    std::size_t rebuilt = 0;  // nals[0, rebuilt) are in `result`
    // Copies the units still pending, in order. For SPS, SEI, slice, the slice at index 2 first
    // brings over units 0 and 1, then is appended decrypted, and `rebuilt` becomes 3.
    const auto appendUnchangedUpTo = [&](std::size_t end) {
        for (; rebuilt < end; ++rebuilt)
            AppendAnnexB(result, nals[rebuilt].data, nals[rebuilt].size);
    };
    for (std::size_t i = 0; i < nals.size(); ++i) {
        const NalSpan& nal = nals[i];
        // Too short to read a type from; it is still copied with the unchanged units.
        if (nal.size < NalHeaderSize(m_codec))
            continue;
        if (IsSeiNal(m_codec, nal.data)) {
            RecordingMetadata metadata;
            if (!ReadMetadataSei(m_codec, nal.data, nal.size, metadata))
                return DecryptResult::Malformed;
            if (metadata.encryption) {
                const DecryptResult adopted = Adopt(*metadata.encryption);
                if (adopted != DecryptResult::Decrypted)
                    return adopted;
            }
        } else if (m_encrypted && IsSliceNal(m_codec, nal.data)) {
            if (m_wrongKey)
                return DecryptResult::WrongKey;
            // Without a valid counter the key stream position is unknown, so slices are refused
            // until Adopt succeeds.
            if (!m_synchronised)
                return DecryptResult::NeedKeyFrame;
            // Advances the stored counter, so the next slice goes on where this one ended, also
            // across access units.
            if (!m_cipher->Transform(m_codec, m_descriptor.nonce, m_descriptor.clearBytes,
                                     m_descriptor.counter, nal.data, nal.size, decrypted))
                return DecryptResult::Unsupported;
            appendUnchangedUpTo(i);
            AppendAnnexB(result, decrypted.data(), decrypted.size());
            rebuilt = i + 1;
        }
    }
    if (!m_encrypted)
        return DecryptResult::Clear;
    // Brings over what follows the last slice, or the whole unit when it holds no slice.
    appendUnchangedUpTo(nals.size());
    out = std::move(result);
    return DecryptResult::Decrypted;
}

}  // namespace media
