/*
 * Seeds the result with the English text before the language lookup.
 */
#include "PublisherText.h"

#include "CLanguageParser.h"

QString PublisherText(const char* key, const char* english)
{
    QString text = QString::fromUtf8(english);
    CLanguageParser::FindString(key, text, text);
    return text;
}
