/*
 * Keeps one list of key and text pairs per language and answers look-ups from it. The loaders
 * parse an XML file each into the list at their fixed index; GetLanguageText then searches the
 * list of the current language and after it the English one. The lists and the current index are
 * shared by the whole program without a lock. Loading must come before the first look-up, since
 * empty lists answer each key with an empty text. Choosing a language only changes the index, so
 * it needs no reload.
 */
#include "LanguageTables.h"

#include <array>
#include <utility>
#include <vector>

#include <QApplication>
#include <QDomDocument>
#include <QFile>
#include <QFont>

namespace {

// Named because LoadTable treats this index specially; the other loaders pass plain numbers.
constexpr int kThai = 17;

using LanguageTable = std::vector<std::pair<QString, QString>>;

// A static inside the function is built at the first call, so the tables exist even if a caller
// runs during static initialisation.
std::array<LanguageTable, LANGUAGE_COUNT>& Tables()
{
    static std::array<LanguageTable, LANGUAGE_COUNT> tables;
    return tables;
}

// Stored as given, without a range check; GetLanguageText checks it at each look-up before it
// indexes the array.
int g_currentLanguage = 0;

// Every direct child element of the root is an entry, whatever its tag: its "Key" attribute and all
// the text below it, as stored.
void LoadTable(int index, const QString& path)
{
    LanguageTable& table = Tables()[static_cast<size_t>(index)];
    // Clearing comes before the file is opened, so a failed reload leaves an empty table, whose
    // keys then fall back to English, and a repeated load does not double the entries.
    table.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        return;
    }
    QDomDocument document;
    if (!document.setContent(&file, false)) {
        return;
    }
    file.close();
    for (QDomNode node = document.documentElement().firstChild(); !node.isNull();
         node = node.nextSibling()) {
        // Comments and stray text between the entries are nodes too and have no key to store.
        if (!node.isElement()) {
            continue;
        }
        const QDomElement element = node.toElement();
        // An element without a "Key" attribute is stored under an empty key. Duplicates are kept
        // in file order, which is why the first one wins in Find.
        table.emplace_back(element.attribute(QStringLiteral("Key")), element.text());
    }
    // Reached only once the file has been parsed. The copy of the application font keeps its size
    // and weight; just the family changes, for the whole program.
    if (index == kThai) {
        QFont font = QApplication::font();
        font.setFamily(QStringLiteral("Tahoma"));
        QApplication::setFont(font);
    }
}

// A linear search. The pointer leads into the table, so it holds only until that table is loaded
// again; null means a missing key, as distinct from an entry with an empty text.
const QString* Find(const LanguageTable& table, const QString& key)
{
    for (const auto& entry : table) {
        if (entry.first == key) {
            return &entry.second;
        }
    }
    return nullptr;
}

}  // namespace

// The index each loader passes is also the number kept in the settings file and returned by
// LanguageIndexOfCode. Renumbering one would make saved settings select another language.
void LoadLanguageXml_zh_chs(const QString& path)
{
    LoadTable(0, path);
}
void LoadLanguageXml_en(const QString& path)
{
    LoadTable(1, path);
}
void LoadLanguageXml_French(const QString& path)
{
    LoadTable(2, path);
}
void LoadLanguageXml_Portuguese(const QString& path)
{
    LoadTable(3, path);
}
void LoadLanguageXml_Spanish(const QString& path)
{
    LoadTable(4, path);
}
void LoadLanguageXml_Italian(const QString& path)
{
    LoadTable(5, path);
}
void LoadLanguageXml_traditional_chs(const QString& path)
{
    LoadTable(6, path);
}
void LoadLanguageXml_jp(const QString& path)
{
    LoadTable(7, path);
}
void LoadLanguageXml_Russian(const QString& path)
{
    LoadTable(8, path);
}
void LoadLanguageXml_Korean(const QString& path)
{
    LoadTable(9, path);
}
void LoadLanguageXml_Polish(const QString& path)
{
    LoadTable(10, path);
}
void LoadLanguageXml_Turkish(const QString& path)
{
    LoadTable(11, path);
}
void LoadLanguageXml_Dutch(const QString& path)
{
    LoadTable(12, path);
}
void LoadLanguageXml_German(const QString& path)
{
    LoadTable(13, path);
}
void LoadLanguageXml_Czech(const QString& path)
{
    LoadTable(14, path);
}
void LoadLanguageXml_Bulgarian(const QString& path)
{
    LoadTable(15, path);
}
void LoadLanguageXml_Hungarian(const QString& path)
{
    LoadTable(16, path);
}
void LoadLanguageXml_Thai(const QString& path)
{
    LoadTable(kThai, path);
}
void LoadLanguageXml_Danish(const QString& path)
{
    LoadTable(18, path);
}

// Has to stay outside any namespace, because Q_INIT_RESOURCE declares a global function and would
// not link from inside one.
void LoadAllLanguageTables()
{
    // The files are linked in from a static library, whose resources register only when asked.
    Q_INIT_RESOURCE(QuintarLanguages);
    const QString prefix = QStringLiteral(":/Quintar/LanguageXML/");
    LoadLanguageXml_en(prefix + "Language_en.xml");
    LoadLanguageXml_zh_chs(prefix + "Language_zh_chs.xml");
    LoadLanguageXml_French(prefix + "Language_French.xml");
    LoadLanguageXml_Portuguese(prefix + "Language_Portuguese.xml");
    LoadLanguageXml_Spanish(prefix + "Language_Spanish.xml");
    LoadLanguageXml_Italian(prefix + "Language_Italian.xml");
    LoadLanguageXml_traditional_chs(prefix + "Language_traditional_chs.xml");
    LoadLanguageXml_jp(prefix + "Language_jp.xml");
    LoadLanguageXml_Russian(prefix + "Language_Russian.xml");
    LoadLanguageXml_Korean(prefix + "Language_Korean.xml");
    LoadLanguageXml_Polish(prefix + "Language_Polish.xml");
    LoadLanguageXml_Turkish(prefix + "Language_Turkish.xml");
    LoadLanguageXml_Dutch(prefix + "Language_Dutch.xml");
    LoadLanguageXml_German(prefix + "Language_German.xml");
    LoadLanguageXml_Czech(prefix + "Language_Czech.xml");
    LoadLanguageXml_Bulgarian(prefix + "Language_Bulgarian.xml");
    LoadLanguageXml_Hungarian(prefix + "Language_Hungarian.xml");
    LoadLanguageXml_Thai(prefix + "Language_Thai.xml");
    LoadLanguageXml_Danish(prefix + "Language_Danish.xml");
}

QString GetLanguageText(const QString& key)
{
    // An index of 25 becomes 1 here, so the array access stays in range.
    const int index = ValidLanguageIndex(g_currentLanguage);
    // An entry found with an empty text is returned as it is; only a missing key goes on to the
    // English table.
    if (const QString* text = Find(Tables()[static_cast<size_t>(index)], key)) {
        return *text;
    }
    const QString* english = Find(Tables()[LANGUAGE_ENGLISH], key);
    return english != nullptr ? *english : QString();
}

void SetCurrentLanguage(int index)
{
    g_currentLanguage = index;
}

int ValidLanguageIndex(int index)
{
    return index >= 0 && index < LANGUAGE_COUNT ? index : LANGUAGE_ENGLISH;
}
