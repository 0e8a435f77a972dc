#include "MediaValueText.h"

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
    texts->append(Number(para.nAudioBitRate, names.unknown));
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
    texts.append(bitRate > 0 ? QString::number(bitRate) : names.unknown);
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
    texts.append(Number(source.nVideoBitRate, names.unknown));
    texts.append(HasResolution(source) ? Resolution(source) : names.unknown);
    texts.append(source.fFrameRate > 0 ? FrameRateText(source.fFrameRate) : names.unknown);
    AudioTexts(source, names, &texts);
    return texts;
}
