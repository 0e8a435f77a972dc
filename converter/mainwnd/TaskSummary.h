// What the main window's information and output panels show of the chosen task: its paths and the
// names and values of its source and target parameters, as texts. A value type built on the GUI
// thread when the choice or the task changes.
#pragma once

#include <QString>
#include <QStringList>

#include "ConvertTaskRecords.h"

class FileConvertProcess;

struct TaskSummary {
    QString sourceText;    // the source file, or the device address and channel of a stream task
    QString durationText;  // the source file's length, empty when unknown or live
    QString outputPath;
    QString sourceFormat;  // the container names the engine gives the formats
    QString targetFormat;
    int targetFormatIndex = 0;
    // Seven texts each, in the information panel's row order (see MediaValueText).
    QStringList sourceValues;
    QStringList targetValues;
};

// The texts of a task, named by `engine` and in the current language.
TaskSummary SummarizeTask(const QString& sourceText, const QString& outputPath,
                          const MEDIA_PARA& source, const MEDIA_PARA& target,
                          const FileConvertProcess& engine);
