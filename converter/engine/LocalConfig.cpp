/*
 * Holds the settings in memory and mirrors them in an INI file. GetInstance creates the object and
 * runs Load, which reads each key or writes its default, and also passes the language on to the
 * look-up tables. Setters update the member, store the value and sync at once, so memory and file
 * agree after each change. Values are kept raw and are corrected when they are read, not when they
 * are stored.
 */
#include "LocalConfig.h"

#include <algorithm>

#include <QLocale>
#include <QSettings>
#include <QStandardPaths>

#include "LanguageTables.h"
#include "ProgramFolder.h"

namespace {

constexpr int kMinGranularity = 50;
constexpr int kMaxGranularity = 2047;
constexpr int kLanguageChinese = 0;

const char* const kLanguageKey = "SysCfg/Language";
const char* const kOutputDirKey = "SysCfg/OutputDir";
const char* const kGranularityKey = "SysCfg/Granularity";

LocalConfig* g_instance = nullptr;

// Both parts must match: a Chinese locale of another territory, such as Taiwan, starts in English.
bool SystemIsChinese()
{
    const QLocale system = QLocale::system();
    return system.language() == QLocale::Chinese && system.territory() == QLocale::China;
}

// Text that is no decimal number counts as 0, which means language index 0, and a package size
// that GetGranularity raises to 50.
int ToInt(const QVariant& value)
{
    bool ok = false;
    const int number = value.toString().toInt(&ok, 10);
    return ok ? number : 0;
}

}  // namespace

LocalConfig::LocalConfig()
    : m_strOutputDir(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) +
                     QStringLiteral("/Quintar"))
{
}

// Defined here, where QSettings is a complete type, as the unique_ptr needs it to delete the
// object.
LocalConfig::~LocalConfig() = default;

LocalConfig* LocalConfig::GetInstance()
{
    if (g_instance != nullptr) {
        return g_instance;
    }
    g_instance = new LocalConfig;
    return g_instance->Load() ? g_instance : nullptr;
}

void LocalConfig::ReleaseInstance()
{
    // Deleting also closes the settings object. Pointers handed out earlier become invalid, and
    // the next GetInstance loads afresh.
    delete g_instance;
    g_instance = nullptr;
}

bool LocalConfig::Load()
{
    if (!m_pSettings) {
        const QString path = pendula::GetProgramDataFolder() + QStringLiteral("/LocalConfig.ini");
        m_pSettings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    }
    if (!m_pSettings->contains(kLanguageKey)) {
        // The choice is written back, so a later change of the system locale no longer affects it.
        m_nLanguage = SystemIsChinese() ? kLanguageChinese : LANGUAGE_ENGLISH;
        m_pSettings->setValue(kLanguageKey, m_nLanguage);
    } else {
        m_nLanguage = ToInt(m_pSettings->value(kLanguageKey));
    }
    // Only the look-up gets the corrected index; the member and the file keep the stored one.
    SetCurrentLanguage(ValidLanguageIndex(m_nLanguage));
    if (!m_pSettings->contains(kOutputDirKey)) {
        m_pSettings->setValue(kOutputDirKey, m_strOutputDir);
    } else {
        m_strOutputDir = m_pSettings->value(kOutputDirKey).toString();
    }
    if (!m_pSettings->contains(kGranularityKey)) {
        m_pSettings->setValue(kGranularityKey, m_nGranularity);
    } else {
        m_nGranularity = ToInt(m_pSettings->value(kGranularityKey));
    }
    m_pSettings->sync();
    return true;
}

int LocalConfig::GetLanguage()
{
    return ValidLanguageIndex(m_nLanguage);
}

QString LocalConfig::GetOutputDir()
{
    return m_strOutputDir;
}

int LocalConfig::GetGranularity()
{
    // Changes the member but not the file: after SetGranularity(5000) the file holds 5000 and this
    // returns 2047.
    m_nGranularity = std::clamp(m_nGranularity, kMinGranularity, kMaxGranularity);
    return m_nGranularity;
}

void LocalConfig::SetLanguage(int index)
{
    // Without this check a call before Load would dereference a null settings pointer.
    if (!m_pSettings) {
        return;
    }
    m_nLanguage = index;
    SetCurrentLanguage(ValidLanguageIndex(index));
    m_pSettings->setValue(kLanguageKey, index);
    m_pSettings->sync();
}

void LocalConfig::SetOutputDir(const QString& folder)
{
    if (!m_pSettings) {
        return;
    }
    m_strOutputDir = folder;
    m_pSettings->setValue(kOutputDirKey, folder);
    m_pSettings->sync();
}

void LocalConfig::SetGranularity(int size)
{
    if (!m_pSettings) {
        return;
    }
    m_nGranularity = size;
    m_pSettings->setValue(kGranularityKey, size);
    m_pSettings->sync();
}
