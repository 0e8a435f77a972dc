// Stream bytes from outside into a transform: the first byte picks the input format (program
// stream, transport stream, RTP, or none named), the audio codec and the target; RTP input is cut
// into packets by 2-byte lengths.
#include <cstddef>
#include <cstdint>

#include "Morvex.h"
#include "media/MediaHeader.h"

namespace {
int Ignore(MorvexDetailData*, void*)
{
    return 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const uint16_t kFormats[] = {SYSTEM_MPEG2_PS, SYSTEM_MPEG2_TS, SYSTEM_RTP,
                                        SYSTEM_UNKNOWN};
    static const uint16_t kAudio[] = {AUDIO_NONE, AUDIO_G711_ALAW, AUDIO_MPEG, AUDIO_G7221};
    const uint16_t format = kFormats[data[0] & 3];
    const int target = (data[0] & 4) != 0 ? MORVEX_TARGET_RTP : MORVEX_TARGET_TS;
    const MediaHeader header(MAGIC_MEDIA_HEADER, MEDIA_HEADER_VERSION, 0, format, VIDEO_H264,
                             kAudio[(data[0] >> 3) & 3], 1, 16, 8000, 0);
    MorvexCreateParam param{&header, 40, target, 1440, 0, {}};
    void* handle = nullptr;
    if (MORVEX_Create(&handle, &param) != MORVEX_OK)
        return 0;
    MORVEX_RegisterDetailDataCallBack(handle, &Ignore, nullptr);
    MORVEX_Start(handle, 0, 0);
    size_t at = 1;
    if (format == SYSTEM_RTP) {
        while (at + 2 <= size) {
            const size_t length = static_cast<size_t>(data[at] << 8 | data[at + 1]);
            at += 2;
            if (length == 0 || at + length > size)
                break;
            MORVEX_InputData(handle, 0, data + at, static_cast<int32_t>(length));
            at += length;
        }
    } else if (at < size) {
        MORVEX_InputData(handle, 0, data + at, static_cast<int32_t>(size - at));
    }
    MORVEX_Release(handle);
    return 0;
}
