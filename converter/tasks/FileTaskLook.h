// How a file task row looks in each state code: the state cell's icon and text, the text label's
// style-sheet selector and colour, and the colour of the row's texts. Shared by the state cell
// and the table.
#pragma once

#include <cstdint>

#include <QColor>
#include <QString>

#include "ConvertTaskRecords.h"

struct FileTaskLook {
    const char* icon;      // image of the converter's skin; null keeps the shown one
    const char* textKey;   // language key; null keeps the shown text
    const char* selector;  // object name of the text label
    const char* textColor;
    QColor rowColor;
};

// The look of `state`, or null for a code outside 0..8.
const FileTaskLook* LookOfFileTaskState(int32_t state);
// The path of one of the converter's skin images by file name.
QString ConverterSkinImage(const char* name);
// The state a row shows for its record when it does not convert: an encrypted source that has
// not started shows whether it has its key.
int32_t ShownStateOf(const ITEM_INFO& item);
