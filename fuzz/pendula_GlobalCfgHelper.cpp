// "GlobalConfig.xml" and "GlobalLanguageConfig.xml" from arbitrary bytes: a read either fails and
// changes nothing, or leaves values that are not negative.
#include <QFile>
#include <QTemporaryDir>

#include "GlobalCfgHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    const QString path = folder.path() + "/GlobalConfig.xml";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();
    AllGlobalConfig config;
    config.language = 1;
    config.skin = 0;
    GlobalCfgHelper helper;
    const bool read = helper.ReadConfigFile(path, &config);
    if (!read && (config.language != 1 || config.skin != 0 || !config.languages.isEmpty()))
        __builtin_trap();
    if (config.language < 0 || config.skin < 0)
        __builtin_trap();
    for (const LanguageInfo& info : config.languages)
        if (info.id < 0)
            __builtin_trap();
    return 0;
}
