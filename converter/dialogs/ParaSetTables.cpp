/*
 * Holds the fixed choices of the target parameter panel as lookups by engine index. An index that
 * is not offered gives an empty name, an empty list or a zero size instead of an error, and the
 * panel uses that to skip codecs and disable lists. The order of entries matters, because the
 * panel starts with the first one and turns positions into list rows.
 */
#include "ParaSetTables.h"

#include "ConvertTaskRecords.h"

namespace para_tables {

QString FormatName(int format)
{
    // The position in this array is the format number, so the order must follow the FORMAT_
    // constants.
    static const char* const names[PANEL_FORMAT_COUNT] = {"MPEG2-PS", "MPEG2-TS", "TOV", "MP4",
                                                          "3GPP",     "MOV",      "AVI", "FLV"};
    return format >= 0 && format < PANEL_FORMAT_COUNT ? QString::fromLatin1(names[format])
                                                      : QString();
}

// FillVideoList leaves out a codec whose name is empty, so a new codec stays invisible until it
// has a case here.
QString VideoName(int video)
{
    switch (video) {
        case VIDEO_INDEX_TOV264:
            return QStringLiteral("TOV264");
        case VIDEO_INDEX_MPEG2:
            return QStringLiteral("MPEG2");
        case VIDEO_INDEX_MPEG4:
            return QStringLiteral("MPEG4");
        case VIDEO_INDEX_H264:
            return QStringLiteral("H264");
        case VIDEO_INDEX_MJPEG:
            return QStringLiteral("MJPEG");
        case VIDEO_INDEX_MS_MPEG4V1:
            return QStringLiteral("MS_MPEGV1");
        case VIDEO_INDEX_MS_MPEG4V2:
            return QStringLiteral("MS_MPEGV2");
        case VIDEO_INDEX_MS_MPEG4V3:
            return QStringLiteral("MS_MPEGV3");
        case VIDEO_INDEX_WMV2:
            return QStringLiteral("WMV2");
        default:
            return QString();
    }
}

QString AudioName(int audio)
{
    switch (audio) {
        case AUDIO_INDEX_MP2:
            return QStringLiteral("MPEGA");
        case AUDIO_INDEX_AAC:
            return QStringLiteral("AAC");
        case AUDIO_INDEX_G711A:
            return QStringLiteral("G711A");
        case AUDIO_INDEX_G711U:
            return QStringLiteral("G711U");
        case AUDIO_INDEX_G722:
            return QStringLiteral("G722");
        case AUDIO_INDEX_G723_1:
            return QStringLiteral("G7231");
        case AUDIO_INDEX_G726:
            return QStringLiteral("G726");
        case AUDIO_INDEX_WMAV2:
            return QStringLiteral("WMAV2");
        case AUDIO_INDEX_PCM:
            return QStringLiteral("PCM");
        case AUDIO_INDEX_NONE:
            return QStringLiteral("NONE");
        default:
            return QString();
    }
}

// The first rate of a list is the one the panel selects when the codec changes.
std::vector<int> SampleRates(int audio)
{
    switch (audio) {
        case AUDIO_INDEX_MP2:
            return {16000, 32000, 44100, 48000};
        case AUDIO_INDEX_AAC:
        case AUDIO_INDEX_PCM:
            return {8000, 16000, 32000, 44100, 48000};
        case AUDIO_INDEX_G711A:
        case AUDIO_INDEX_G711U:
        case AUDIO_INDEX_G726:
            return {8000};
        case AUDIO_INDEX_G722:
            return {16000};
        case AUDIO_INDEX_WMAV2:
            return {32000};
        default:
            return {};
    }
}

// Has to agree with AudioBitRates: the codecs named here are the ones that have a bit rate list
// for at least one sample rate. PCM and G723_1 have none.
bool HasAudioBitRates(int audio)
{
    switch (audio) {
        case AUDIO_INDEX_MP2:
        case AUDIO_INDEX_AAC:
        case AUDIO_INDEX_G711A:
        case AUDIO_INDEX_G711U:
        case AUDIO_INDEX_G722:
        case AUDIO_INDEX_G726:
        case AUDIO_INDEX_WMAV2:
            return true;
        default:
            return false;
    }
}

// The codec picks the case and the sample rate the list inside it. AAC at 8000 Hz gives 16000 and
// 32000, at 44100 Hz it gives 16000 to 128000; a pair that is not offered, such as MP2 at 8000 Hz,
// gives an empty list.
std::vector<int> AudioBitRates(int audio, int sampleRate)
{
    const bool high = sampleRate == 32000 || sampleRate == 44100 || sampleRate == 48000;
    switch (audio) {
        case AUDIO_INDEX_MP2:
            if (sampleRate == 16000)
                return {16000, 32000, 64000, 128000};
            return high ? std::vector<int>{32000, 64000, 128000} : std::vector<int>{};
        case AUDIO_INDEX_AAC:
            if (sampleRate == 8000)
                return {16000, 32000};
            if (sampleRate == 16000)
                return {16000, 32000, 64000};
            return high ? std::vector<int>{16000, 32000, 64000, 128000} : std::vector<int>{};
        case AUDIO_INDEX_G711A:
        case AUDIO_INDEX_G711U:
            return sampleRate == 8000 ? std::vector<int>{64000} : std::vector<int>{};
        case AUDIO_INDEX_G722:
            return sampleRate == 16000 ? std::vector<int>{16000} : std::vector<int>{};
        case AUDIO_INDEX_G726:
            return sampleRate == 8000 ? std::vector<int>{16000} : std::vector<int>{};
        case AUDIO_INDEX_WMAV2:
            return sampleRate == 32000 ? std::vector<int>{64000} : std::vector<int>{};
        default:
            return {};
    }
}

// The rates given here equal the first entries of SampleRates and AudioBitRates for the same
// codec. They must stay equal, because the panel's fills store those first entries over them.
RECOMMEND_PARA RecommendRow(int format)
{
    // The containers that carry surveillance audio natively start with G.711 A-law; the
    // consumer containers with AAC.
    if (format == FORMAT_PS || format == FORMAT_TS || format == FORMAT_TOV)
        return {format, VIDEO_INDEX_H264, AUDIO_INDEX_G711A, 8000, 64000};
    return {format, VIDEO_INDEX_H264, AUDIO_INDEX_AAC, 8000, 16000};
}

void FrameRateRange(int video, double* low, double* high)
{
    *high = 60.0;
    // 0.0625 is one frame in 16 seconds. Zero lies outside all three ranges, so a caller that uses
    // 0 for the default rate has to test for it first.
    if (video == VIDEO_INDEX_MPEG2)
        *low = 25.0;
    else if (video == VIDEO_INDEX_H264)
        *low = 0.0625;
    else
        *low = 1.0;
}

void ResolutionPreset(int item, int* width, int* height)
{
    // Row 0 is the Default item. A further preset also needs a higher RESOLUTION_CUSTOM_ITEM,
    // which is both the array size and the row of Custom.
    static const int sizes[RESOLUTION_CUSTOM_ITEM][2] = {
        {0, 0}, {1920, 1080}, {1280, 720}, {704, 576}, {704, 480}, {640, 480}, {352, 288}};
    const bool preset = item >= 0 && item < RESOLUTION_CUSTOM_ITEM;
    *width = preset ? sizes[item][0] : 0;
    *height = preset ? sizes[item][1] : 0;
}

const std::vector<int>& VideoBitRates()
{
    // Default takes row 0 of the list, so index 8 (2048) is shown in row 9.
    static const std::vector<int> rates = {128,  192,  256,  384,  512, 768,
                                           1024, 1536, 2048, 4096, 8192};
    return rates;
}

const std::vector<int>& FrameRates()
{
    // The panel's row number for Custom counts on five entries here.
    static const std::vector<int> rates = {7, 11, 15, 18, 25};
    return rates;
}

}  // namespace para_tables
