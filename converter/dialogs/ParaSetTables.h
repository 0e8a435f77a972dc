// The fixed lists of the target parameter panel: the names it shows for the engine's target
// indices, the sample rates each target audio codec offers, the audio bit rates each codec and
// sample rate offer, the recommended parameters per format and the frame-rate range per video
// codec. Stateless; any thread.
#pragma once

#include <QString>
#include <vector>

// Five values per offered format: the parameters a format starts with.
struct RECOMMEND_PARA {
    int nFormat;
    int nVideoType;
    int nAudioType;
    int nSampleRate;
    int nAudioBitRate;
};

// The panel offers the first eight containers (MPEG2-PS .. FLV).
constexpr int PANEL_FORMAT_COUNT = 8;

namespace para_tables {

// Names by index; empty for an index the panel does not offer.
QString FormatName(int format);
QString VideoName(int video);
QString AudioName(int audio);

// Sample rates (Hz) of a target audio codec, ascending; empty when it offers none.
std::vector<int> SampleRates(int audio);
// Audio bit rates (bit/s) of a codec at a sample rate; empty when none is offered.
std::vector<int> AudioBitRates(int audio, int sampleRate);
// Whether the audio bit rate list is usable for this codec at all.
bool HasAudioBitRates(int audio);

RECOMMEND_PARA RecommendRow(int format);

// The inclusive frame-rate range for a target video codec.
void FrameRateRange(int video, double* low, double* high);

// The resolution presets of items 1..6 (item 0 is Default, item 7 Custom).
constexpr int RESOLUTION_CUSTOM_ITEM = 7;
void ResolutionPreset(int item, int* width, int* height);

// The video bit rate items 1..11 (kbit/s) and the frame-rate items 1..5.
const std::vector<int>& VideoBitRates();
const std::vector<int>& FrameRates();

}  // namespace para_tables
