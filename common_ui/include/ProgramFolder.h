// Where the suite's programs find their read-only resources and where they keep what they write.
// Every program asks here, so a portable tree and an installed tree behave the same. Any thread.
#pragma once

#include <QString>

namespace pendula {

// The folder of the running program: "languages", "skins" and the sibling programs lie here.
QString GetProgramFolder();

// The folder for configuration, captures and output: the program folder when this user may write
// there (a portable tree), else the suite's folder in the user's configuration location, created
// on demand. Never ends in a separator.
QString GetProgramDataFolder();

// Points both folders at `folder` (tests, and launchers that run a tree from elsewhere); an empty
// text returns to the running program's folder.
void SetProgramFolder(const QString& folder);

}  // namespace pendula
