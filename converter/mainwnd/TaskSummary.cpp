/*
 * Gathers the texts the panels show for one task by asking the engine for format names and
 * MediaValueText for the values. It keeps nothing between calls, and durationText stays empty
 * here.
 */
#include "TaskSummary.h"

#include "FileConvertProcess.h"
#include "LanguageTables.h"
#include "MediaValueText.h"

TaskSummary SummarizeTask(const QString& sourceText, const QString& outputPath,
                          const MEDIA_PARA& source, const MEDIA_PARA& target,
                          const FileConvertProcess& engine)
{
    // The lambdas hold the engine by reference, so names must not outlive this call.
    const MediaNames names{[&engine](int i) { return engine.GetTargetVideoName(i); },
                           [&engine](int i) { return engine.GetTargetAudioName(i); },
                           GetLanguageText(QStringLiteral("FMT_Unknow"))};
    TaskSummary summary;
    summary.sourceText = sourceText;
    summary.outputPath = outputPath;
    summary.sourceFormat = engine.GetTargetFormatName(source.nFormat);
    summary.targetFormat = engine.GetTargetFormatName(target.nFormat);
    summary.targetFormatIndex = target.nFormat;
    summary.sourceValues = SourceValueTexts(source, names);
    // The target texts are built from both parameter sets, the source texts from the source alone.
    summary.targetValues = TargetValueTexts(source, target, names);
    return summary;
}
