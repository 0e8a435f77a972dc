/*
 * Holds one table row per output format and hands it out as a name, as a pointer to five integers,
 * or written into a task's parameters.
 */
#include "OutputFormats.h"

#include <array>

namespace output_formats {

namespace {

const char* const kNames[kCount] = {"MPEG2-PS", "MPEG2-TS", "TOV", "MP4",
                                    "3GPP",     "MOV",      "AVI", "FLV"};

using Preset = std::array<int, 5>;

// The program-stream family (PS, TS and the native format) carries G.711 A-law; the others AAC.
const std::array<Preset, kCount>& Presets()
{
    // Built once, on first use, and kept for the program's life, so the pointers AudioDefaults
    // returns stay valid.
    static const std::array<Preset, kCount> presets = [] {
        std::array<Preset, kCount> table{};
        for (int i = 0; i < kCount; ++i) {
            // Formats 0 to 2 take the A-law row. Format 3, for example, becomes {3, H.264, AAC,
            // 8000, 16000}.
            const bool alaw = i <= 2;
            table[i] = {i, VIDEO_INDEX_H264, alaw ? AUDIO_INDEX_G711A : AUDIO_INDEX_AAC, 8000,
                        alaw ? 64000 : 16000};
        }
        return table;
    }();
    return presets;
}

}  // namespace

const char* Name(int format)
{
    return format >= 0 && format < kCount ? kNames[format] : "";
}

const int* AudioDefaults(int format)
{
    return format >= 0 && format < kCount ? Presets()[format].data() : nullptr;
}

// The format must lie in 0 to kCount - 1, as it indexes the table directly; other fields of the
// record keep their values.
void ApplyPreset(MEDIA_PARA* para, int format)
{
    const Preset& preset = Presets()[format];
    para->nFormat = preset[0];
    para->nVideoType = preset[1];
    para->nAudioType = preset[2];
    para->nSampleRate = preset[3];
    para->nAudioBitRate = preset[4];
}

}  // namespace output_formats
