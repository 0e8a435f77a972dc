/*
 * Takes a packet with Annex B data and a known codec through three stages: a key frame's records
 * are read and changes in them reported, the decryptor is brought up to the port's current key,
 * and decrypted slices replace the packet's data. What was last reported is remembered between
 * packets, so that an event marks a change and not each key frame. The result of Process tells the
 * caller whether the packet may be decoded.
 */
#include "play/RecordingExtensions.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "media/nal/NalSyntax.h"
#include "media/rec/SeiMetadata.h"
#include "port/PortSettings.h"

namespace kinetra {
namespace {

// Compares the encoded forms, so that only what the record format stores counts, not padding or
// other differences in the structs.
bool SameWatermark(const media::WatermarkRecord& a, const media::WatermarkRecord& b)
{
    uint8_t left[media::WATERMARK_RECORD_SIZE];
    uint8_t right[media::WATERMARK_RECORD_SIZE];
    media::EncodeWatermark(a, left);
    media::EncodeWatermark(b, right);
    return std::memcmp(left, right, sizeof left) == 0;
}

}  // namespace

RecordingExtensions::RecordingExtensions(std::optional<media::NalCodec> codec,
                                         std::shared_ptr<const PortSettings> settings,
                                         Events events)
    : m_codec(codec), m_settings(std::move(settings)), m_events(std::move(events))
{
}

RecordingExtensions::~RecordingExtensions() = default;

void RecordingExtensions::Reset()
{
    // No decryptor exists until a packet has reached RenewKey, so a seek before that has nothing
    // to reset.
    if (m_decryptor) {
        m_decryptor->Reset();
    }
}

bool RecordingExtensions::Process(AVPacket* packet, media::RecordingMetadata& metadata)
{
    const bool keyFrame = (packet->flags & AV_PKT_FLAG_KEY) != 0;
    // No records are read from such a packet, but what the caller already holds in `metadata` is
    // still reported on a key frame.
    if (!m_codec || !media::IsAnnexB(packet->data, static_cast<size_t>(packet->size))) {
        Report(metadata, keyFrame);
        return true;
    }
    if (keyFrame) {
        media::ReadAccessUnitMetadata(*m_codec, packet->data, static_cast<size_t>(packet->size),
                                      metadata);
    }
    Report(metadata, keyFrame);
    // Must come before the decryption: the first call creates the decryptor used below.
    RenewKey();
    const media::DecryptResult result =
        m_decryptor->DecryptAccessUnit(packet->data, static_cast<size_t>(packet->size), m_clear);
    switch (result) {
        case media::DecryptResult::Clear:
        case media::DecryptResult::Malformed:
            // Unreadable metadata of a clear recording: the pictures may still decode.
            return true;
        case media::DecryptResult::Decrypted:
            return Replace(packet, m_clear);
        case media::DecryptResult::WrongKey:
        case media::DecryptResult::Unsupported:
            // The flag is set only when a handler is there to be told, and RenewKey clears it, so
            // a second wrong key is reported again.
            if (!m_wrongKeyReported && m_events.wrongKey) {
                m_wrongKeyReported = true;
                m_events.wrongKey();
            }
            return false;
        case media::DecryptResult::NeedKeyFrame:
            return false;
    }
    return false;
}

void RecordingExtensions::Report(const media::RecordingMetadata& metadata, bool keyFrame)
{
    if (!keyFrame) {
        return;
    }
    // The reported type starts at -1, so the first key frame reports even a plain recording: types
    // 0, 0, 1 on three key frames give the events 0 and 1.
    const int type = metadata.encryption ? metadata.encryption->algorithm : 0;
    if (type != m_reportedType && m_events.encryptionType) {
        m_reportedType = type;
        m_events.encryptionType(type);
    }
    // A key frame without a watermark leaves the remembered one in place, so the same watermark
    // coming back later is no news.
    if (metadata.watermark && m_events.watermark &&
        (!m_reportedWatermark || !SameWatermark(*m_reportedWatermark, *metadata.watermark))) {
        m_reportedWatermark = metadata.watermark;
        m_events.watermark(*metadata.watermark);
    }
}

void RecordingExtensions::RenewKey()
{
    // Called for every packet: the key itself is copied only when it has changed.
    if (m_decryptor && m_settings->KeyVersion() == m_keyVersion) {
        return;
    }
    const SecretKey key = m_settings->Key();
    // A new key starts at the next key frame, where the recording's key check is.
    m_decryptor = std::make_unique<media::SliceDecryptor>(*m_codec, key.bytes);
    // The version comes from the same copy as the key bytes, so if the caller changes the key
    // after that copy, the next packet sees another version and renews again.
    m_keyVersion = key.version;
    m_wrongKeyReported = false;
}

bool RecordingExtensions::Replace(AVPacket* packet, const std::vector<uint8_t>& bytes)
{
    // FFmpeg's readers may read past the end of the data, so the buffer carries zeroed padding
    // that `size` leaves out.
    AVBufferRef* buffer = av_buffer_alloc(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE);
    if (buffer == nullptr) {
        return false;
    }
    std::memcpy(buffer->data, bytes.data(), bytes.size());
    std::memset(buffer->data + bytes.size(), 0, AV_INPUT_BUFFER_PADDING_SIZE);
    // The old buffer goes only once the new one is filled; when the allocation fails the packet is
    // left as it was.
    av_buffer_unref(&packet->buf);
    packet->buf = buffer;
    packet->data = buffer->data;
    packet->size = static_cast<int>(bytes.size());
    return true;
}

}  // namespace kinetra
