// Acts on our recording extensions in the video packets of one medium, in decode order: reports
// the watermark and the encryption type the key frames carry, and decrypts the slices of an
// encrypted recording with the port's secret key (taken again whenever the caller changes it).
// Packets that cannot be decrypted are withheld, so nothing undecrypted reaches the decoder.
// Play thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "media/rec/RecordingMetadata.h"
#include "media/rec/SliceDecryptor.h"

struct AVPacket;

namespace kinetra {

class PortSettings;

class RecordingExtensions {
public:
    struct Events {
        std::function<void(const media::WatermarkRecord&)> watermark;  // a new watermark
        std::function<void(int type)> encryptionType;  // 0 plain, else the algorithm; on change
        std::function<void()> wrongKey;                // once per key that fails
    };

    // `codec` empty: a medium without our extensions (other codecs); packets pass untouched.
    RecordingExtensions(std::optional<media::NalCodec> codec,
                        std::shared_ptr<const PortSettings> settings, Events events);
    ~RecordingExtensions();
    RecordingExtensions(const RecordingExtensions&) = delete;
    RecordingExtensions& operator=(const RecordingExtensions&) = delete;

    // Reads the records of one video packet into `metadata` (key frames only) and decrypts the
    // packet in place. False: the packet must not be decoded.
    bool Process(AVPacket* packet, media::RecordingMetadata& metadata);
    // After a seek: decryption waits for the next key frame.
    void Reset();

private:
    void Report(const media::RecordingMetadata& metadata, bool keyFrame);
    void RenewKey();
    static bool Replace(AVPacket* packet, const std::vector<uint8_t>& bytes);

    const std::optional<media::NalCodec> m_codec;
    std::shared_ptr<const PortSettings> m_settings;
    Events m_events;
    std::unique_ptr<media::SliceDecryptor> m_decryptor;
    uint64_t m_keyVersion = UINT64_MAX;
    bool m_wrongKeyReported = false;
    int m_reportedType = -1;  // -1 before the first key frame
    std::optional<media::WatermarkRecord> m_reportedWatermark;
    std::vector<uint8_t> m_clear;
};

}  // namespace kinetra
