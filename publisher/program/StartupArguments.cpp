/*
 * Reads the language and skin indexes from the command line, accepting plain decimal numbers only.
 */
#include "StartupArguments.h"

#include <limits>

bool ParseIndexArgument(const QString& text, int* value)
{
    // Rejects the plus sign and the surrounding spaces that toULongLong would accept, as in "+5".
    if (text.isEmpty() || !text.front().isDigit() || !text.back().isDigit())
        return false;
    bool ok = false;
    const qulonglong number = text.toULongLong(&ok, 10);
    if (!ok || number > static_cast<qulonglong>(std::numeric_limits<int>::max()))
        return false;
    *value = static_cast<int>(number);
    return true;
}

StartupArguments ParseStartupArguments(const QStringList& arguments)
{
    StartupArguments result;
    int language = 0;
    if (arguments.isEmpty() || !ParseIndexArgument(arguments.front(), &language))
        return result;
    result.languageGiven = true;
    result.language = language;
    int skin = 0;
    // With "1 a.mp4 2" the skin is 2; with "1 a.mp4" it stays 0.
    if (arguments.size() > 1 && ParseIndexArgument(arguments.back(), &skin))
        result.skin = skin;
    return result;
}
