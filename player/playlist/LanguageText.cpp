#include "LanguageText.h"

#include "CLanguageParser.h"

QString LanguageText(const char* key, const char* english)
{
    QString text;
    if (!CLanguageParser::FindString(key, text, english) && text.isEmpty())
        text = english;  // without a parser the look-up leaves the text empty
    return text;
}
