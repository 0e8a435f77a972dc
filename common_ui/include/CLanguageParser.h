// The process-wide language table: loads "languages/Language_zh_chs.xml" (0) or
// "languages/Language_en.xml" (any other index) from the program folder and answers look-ups by
// key, always with a text: the caller's English default on any miss. GUI thread.
#pragma once

#include <memory>

#include <QString>

namespace tinyxml2 {
class XMLDocument;
}

class CLanguageParser {
public:
    // The instance, created at the first call with no table; null only when it cannot be made.
    static CLanguageParser* GetInstance();
    // Destroys the instance and its table; true, also when there was none.
    static bool DeleteInstance();

    ~CLanguageParser();
    CLanguageParser(const CLanguageParser&) = delete;
    CLanguageParser& operator=(const CLanguageParser&) = delete;

    // Loads the table of `language`; true at once when it is the loaded one. A file that cannot be
    // read or parsed gives false and keeps the table loaded before (so its texts stay in use).
    bool LoadStringFile(int language);

    // The text of `key` in the loaded table, else `defaultText`; false on a miss or without
    // instance (then `text` is left unchanged).
    static bool FindString(const char* key, QString& text, QString defaultText);
    bool FindSingleString(const char* key, QString& text, QString defaultText);

    // True when `path` is not empty, `data` not null and `length` not 0; writes nothing.
    bool SaveXMLToTempPath(QString path, void* data, unsigned long length);

    // 0 for Chinese, 1 for every other language (also before the first load).
    static int CurrentLanguageType();
    // The font family for the captions of the current language.
    static QString CurrentLanguageTypeStr();

    // A language text that carries one number: the number replaces the text's one "%d" ("%%" reads
    // "%"); a text without exactly one "%d", or with any other conversion, is returned as it
    // stands. Texts come from outside files and are never used as printf formats.
    static QString FillNumber(const QString& text, long long number);

    int GetLanguage() const { return m_nLanguage; }

private:
    CLanguageParser();

    int m_nLanguage = -1;
    std::unique_ptr<tinyxml2::XMLDocument> m_pDoc;

    static CLanguageParser* m_pInstance;
};
