/*
 * Translates a caller's numeric language code into a table index by a linear search, after parsing
 * it from text.
 */
#include "LanguageCodeMap.h"

#include <climits>

#include "LanguageTables.h"

namespace {

struct CodeEntry {
    int code;
    int index;
};

// Pairs of code and index: 7 selects 13, the German table, while 6 has no entry and gives English.
const CodeEntry kCodes[] = {
    {0, 0},   {2, 8},  {4, 15}, {5, 16},  {7, 13},  {8, 5},  {9, 14}, {11, 2},  {12, 10},
    {13, 12}, {14, 3}, {15, 4}, {17, 18}, {24, 11}, {25, 9}, {26, 6}, {27, 17}, {29, 7},
};

}  // namespace

int LanguageIndexOfCode(int code)
{
    for (const CodeEntry& entry : kCodes) {
        if (entry.code == code) {
            return entry.index;
        }
    }
    return LANGUAGE_ENGLISH;
}

bool ParseLanguageCode(const QString& text, int* code)
{
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, 10);
    // Parsing in 64 bits lets 2147483648 be recognised and refused before the cast to int.
    if (!ok || value > static_cast<qulonglong>(INT_MAX)) {
        return false;
    }
    *code = static_cast<int>(value);
    return true;
}
