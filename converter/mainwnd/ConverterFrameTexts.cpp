/*
 * Answers the frame's caption requests in the converter's language. The frame calls LookUp through
 * the installed pointer; it maps the frame key to a converter key and fetches that text.
 */
#include "ConverterFrameTexts.h"

#include <cstring>

#include "FrameTextLookup.h"
#include "LanguageTables.h"

namespace {

struct KeyPair {
    const char* frameKey;
    const char* converterKey;
};

const KeyPair kKeys[] = {
    {"IDS_Global_OK", "FMT_OK"},
    {"IDS_Global_Cancel", "FMT_Cancel"},
};

QString LookUp(const char* key, const char* english)
{
    const QString converterKey = ConverterKeyOfFrameKey(key);
    const QString text = converterKey.isEmpty() ? QString() : GetLanguageText(converterKey);
    // Covers both an unmapped key and a key without a text in the tables; the caller's own English
    // caption then stands in.
    return text.isEmpty() ? QString::fromUtf8(english) : text;
}

}  // namespace

QString ConverterKeyOfFrameKey(const char* frameKey)
{
    for (const KeyPair& pair : kKeys) {
        if (std::strcmp(pair.frameKey, frameKey) == 0) {
            return QString::fromLatin1(pair.converterKey);
        }
    }
    return QString();
}

void InstallConverterFrameTexts()
{
    pendula::SetFrameTextLookup(&LookUp);
}
