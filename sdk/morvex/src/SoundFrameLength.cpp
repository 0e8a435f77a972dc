#include "SoundFrameLength.h"

#include "media/MediaHeader.h"
#include "media/aac/AacConfig.h"

namespace morvex {

namespace {

constexpr int64_t kTicksPerSecond = 90000;
// G.711 carries one byte per sample at 8000 samples per second.
constexpr int64_t kG711Rate = 8000;

// One MPEG audio frame (ISO/IEC 11172-3 2.4.1.3, 13818-3 2.4.2.3): its samples and rate from the
// header's version, layer and rate index. Layer I holds 384 samples, Layer II 1152 in every
// version, Layer III 1152, or 576 at the half and quarter rates. The demuxer's parser hands on
// one frame a packet.
int64_t MpegAudioFrameTicks(const uint8_t* data, std::size_t size)
{
    constexpr uint32_t kRates[] = {44100, 48000, 32000};
    if (data == nullptr || size < 4 || data[0] != 0xFF || (data[1] & 0xE0) != 0xE0)
        return 0;
    const unsigned version = (data[1] >> 3) & 0x03;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const unsigned layer = (data[1] >> 1) & 0x03;    // 3: I, 2: II, 1: III
    const unsigned rateIndex = (data[2] >> 2) & 0x03;
    if (version == 1 || layer == 0 || rateIndex == 3)
        return 0;
    const uint32_t divisor = version == 3 ? 1 : version == 2 ? 2 : 4;
    const uint32_t rate = kRates[rateIndex] / divisor;
    const int64_t samples = layer == 3 ? 384 : layer == 1 && version != 3 ? 576 : 1152;
    return samples * kTicksPerSecond / rate;
}

}  // namespace

int64_t SoundFrameTicks(uint16_t audioCodec, const uint8_t* data, std::size_t size,
                        uint32_t headerRate)
{
    switch (audioCodec) {
        case AUDIO_AAC:
            return media::AdtsFrameTicks(data, size, headerRate);
        case AUDIO_MPEG:
            return MpegAudioFrameTicks(data, size);
        case AUDIO_G711_ALAW:
        case AUDIO_G711_ULAW:
            return static_cast<int64_t>(size) * kTicksPerSecond / kG711Rate;
        default:
            return 0;
    }
}

}  // namespace morvex
