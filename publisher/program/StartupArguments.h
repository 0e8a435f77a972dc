// What the publisher's command line selects: the player starts it with its language index first
// and its skin index last (an optional quoted file path may lie between them).
#pragma once

#include <QStringList>

struct StartupArguments {
    bool languageGiven = false;
    int language = -1;
    int skin = 0;
};

// An unsigned decimal number below 2^31 in `text`; false for anything else.
bool ParseIndexArgument(const QString& text, int* value);

// From the arguments after the program's name. The skin is read only when a language is given and
// at least one further argument follows it.
StartupArguments ParseStartupArguments(const QStringList& arguments);
