// The suite frame's and message box's captions answered from the converter's language tables.
#pragma once

#include <QString>

// The converter key that stands for a frame caption key; empty for a key it does not know.
QString ConverterKeyOfFrameKey(const char* frameKey);
// Hands the converter's look-up to the shared frame.
void InstallConverterFrameTexts();
