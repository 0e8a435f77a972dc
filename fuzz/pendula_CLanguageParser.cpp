// A language table from arbitrary bytes: loading, then look-ups of present and absent keys, which
// always leave a text; and the filling of a number into each found text.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "CLanguageParser.h"
#include "ProgramFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    static const bool ready = QDir(folder.path()).mkpath("languages");
    if (!ready)
        return 0;
    pendula::SetProgramFolder(folder.path());
    QFile file(folder.path() + "/languages/Language_en.xml");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();
    CLanguageParser::DeleteInstance();
    CLanguageParser::GetInstance()->LoadStringFile(1);
    for (const char* key : {"IDS_Global_OK", "IDS_MainWnd_SpeedUp", "", "IDS_"}) {
        QString text;
        CLanguageParser::FindString(key, text, "default");
        CLanguageParser::FillNumber(text, 4);
        if (text.isNull())
            __builtin_trap();
    }
    return 0;
}
