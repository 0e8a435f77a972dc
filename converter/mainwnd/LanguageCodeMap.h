// The language codes that callers of the converter pass as its first command-line argument, and
// the converter language index each selects.
#pragma once

#include <QString>

// The language index of a valid caller code; English for every code without an entry.
int LanguageIndexOfCode(int code);

// Reads `text` as a caller code: a decimal number from 0 to 2147483647. False for anything else.
bool ParseLanguageCode(const QString& text, int* code);
