/*
 * Encrypts the slices of a recording, copies its other NAL units unchanged, and puts the
 * descriptor a reader needs into key frames. Init draws a salt and nonce and derives the key, and
 * EncryptAccessUnit refuses to run until that has succeeded. The block counter in m_descriptor
 * runs on from one access unit to the next, so no part of the key stream serves twice under one
 * key and nonce.
 */
#include "media/rec/SliceEncryptor.h"

#include <openssl/rand.h>

#include "media/nal/NalSyntax.h"
#include "media/rec/RecordingKey.h"
#include "media/rec/SeiMetadata.h"
#include "rec/NalCodecTraits.h"
#include "rec/SliceCipher.h"

namespace media {
namespace {

// Bytes of each slice's RBSP after the NAL header that stay in clear: they hold the slice
// header's leading fields (first_mb_in_slice, slice_type, pic_parameter_set_id, frame_num and
// the picture order count), which is what seeking and counting frames read.
constexpr uint16_t CLEAR_SLICE_BYTES = 32;

bool SystemRandom(uint8_t* out, std::size_t size)
{
    return RAND_bytes(out, static_cast<int>(size)) == 1;
}

}  // namespace

SliceEncryptor::SliceEncryptor() : m_cipher(std::make_unique<SliceCipher>()) {}
SliceEncryptor::~SliceEncryptor() = default;

bool SliceEncryptor::Init(NalCodec codec, const std::vector<uint8_t>& userKey, RandomSource random)
{
    // Stays false when a step below fails, so a failed second Init does not go on with the former
    // key.
    m_ready = false;
    if (!random)
        random = SystemRandom;
    EncryptionDescriptor descriptor;
    descriptor.iterations = KEY_DERIVATION_ITERATIONS;
    descriptor.clearBytes = CLEAR_SLICE_BYTES;
    RecordingKey key;
    if (!random(descriptor.salt, sizeof descriptor.salt) ||
        !random(descriptor.nonce, sizeof descriptor.nonce) || !key.Derive(userKey, descriptor))
        return false;
    // Stores the check value by which SliceDecryptor recognises a wrong user key.
    key.CopyKeyCheck(descriptor);
    m_cipher->SetKey(key.AesKey());
    m_codec = codec;
    m_descriptor = descriptor;
    m_ready = true;
    return true;
}

bool SliceEncryptor::EncryptAccessUnit(const uint8_t* unit, std::size_t size, bool keyFrame,
                                       std::vector<uint8_t>& out)
{
    if (!m_ready)
        return false;
    out.clear();
    RecordingMetadata descriptor;
    // Taken before any slice is ciphered, so the SEI carries the counter at which this unit's
    // first slice starts.
    descriptor.encryption = m_descriptor;
    const auto descriptorSei = BuildMetadataSei(m_codec, descriptor);
    // Starts out true for other frames, which then get no descriptor.
    bool described = !keyFrame;
    std::vector<uint8_t> encrypted;
    for (const NalSpan& nal : SplitAnnexB(unit, size)) {
        if (nal.size < NalHeaderSize(m_codec) || !IsSliceNal(m_codec, nal.data)) {
            AppendAnnexB(out, nal.data, nal.size);
            continue;
        }
        // The descriptor must precede the slices it applies to, yet follows the units in front of
        // them: SPS, PPS, IDR becomes SPS, PPS, SEI, IDR.
        if (!described) {
            AppendAnnexB(out, descriptorSei[0].data(), descriptorSei[0].size());
            described = true;
        }
        if (!m_cipher->Transform(m_codec, m_descriptor.nonce, m_descriptor.clearBytes,
                                 m_descriptor.counter, nal.data, nal.size, encrypted))
            return false;
        AppendAnnexB(out, encrypted.data(), encrypted.size());
    }
    return true;
}

}  // namespace media
