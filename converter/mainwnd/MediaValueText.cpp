#include "MediaValueText.h"

#include <cstdint>

namespace {

QString Number(int value, const QString& unknown)
{
    return value >= 1 ? QString::number(value) : unknown;
}

QString Name(const std::function<QString(int)>& lookup, int index, const QString& unknown)
{
    const QString name = lookup(index);
    return name.isEmpty() ? unknown : name;
}

QString Resolution(const MEDIA_PARA& para)
{
    return QStringLiteral("%1 x %2").arg(para.nWidth).arg(para.nHeight);
}

// Bit rates are shown in kbit/s, the unit the output settings choose video bit rates in.
QString Kbps(int kbps)
{
    return QStringLiteral("%1 kbps").arg(kbps);
}

QString VideoBitRate(int kbps, const QString& unknown)
{
    return kbps >= 1 ? Kbps(kbps) : unknown;
}

// The audio bit rate is counted in bit/s. It is shown only where sound can have it: no codec runs
// below 1 kbit/s, and none takes more than its samples would uncompressed at 32 bits (a damaged
// header reports tens of Mbit/s). An unknown sample rate or channel count allows the most.
QString AudioBitRate(const MEDIA_PARA& para, const QString& unknown)
{
    constexpr int64_t kMostChannels = 8;
    constexpr int64_t kHighestSampleRate = 192000;
    constexpr int64_t kSampleBits = 32;
    const int64_t channels = para.nChannels > 0 ? para.nChannels : kMostChannels;
    const int64_t sampleRate = para.nSampleRate > 0 ? para.nSampleRate : kHighestSampleRate;
    const int64_t bitRate = para.nAudioBitRate;
    if (bitRate < 1000 || bitRate > channels * sampleRate * kSampleBits) {
        return unknown;
    }
    return Kbps(static_cast<int>((bitRate + 500) / 1000));
}

bool HasResolution(const MEDIA_PARA& para)
{
    return para.nWidth >= 1 && para.nHeight >= 1;
}

// The three audio texts, "None" for a task without audio.
void AudioTexts(const MEDIA_PARA& para, const MediaNames& names, QStringList* texts)
{
    if (para.nAudioType == AUDIO_INDEX_NONE) {
        texts->append({QStringLiteral("None"), QStringLiteral("None"), QStringLiteral("None")});
        return;
    }
    texts->append(Name(names.audio, para.nAudioType, names.unknown));
    texts->append(Number(para.nSampleRate, names.unknown));
    texts->append(AudioBitRate(para, names.unknown));
}

}  // namespace

QString FrameRateText(float rate)
{
    return QString::asprintf(rate < 1.0f ? "%.4f" : "%.1f", static_cast<double>(rate));
}

QStringList TargetValueTexts(const MEDIA_PARA& source, const MEDIA_PARA& target,
                             const MediaNames& names)
{
    QStringList texts;
    texts.append(Name(names.video, target.nVideoType, names.unknown));
    const int bitRate = target.nVideoBitRate > 0 ? target.nVideoBitRate : source.nVideoBitRate;
    texts.append(VideoBitRate(bitRate, names.unknown));
    texts.append(HasResolution(target)   ? Resolution(target)
                 : HasResolution(source) ? Resolution(source)
                                         : names.unknown);
    const float rate = target.fFrameRate > 0 ? target.fFrameRate : source.fFrameRate;
    texts.append(rate > 0 ? FrameRateText(rate) : names.unknown);
    AudioTexts(target, names, &texts);
    return texts;
}

QStringList SourceValueTexts(const MEDIA_PARA& source, const MediaNames& names)
{
    QStringList texts;
    texts.append(Name(names.video, source.nVideoType, names.unknown));
    texts.append(VideoBitRate(source.nVideoBitRate, names.unknown));
    texts.append(HasResolution(source) ? Resolution(source) : names.unknown);
    texts.append(source.fFrameRate > 0 ? FrameRateText(source.fFrameRate) : names.unknown);
    AudioTexts(source, names, &texts);
    return texts;
}
