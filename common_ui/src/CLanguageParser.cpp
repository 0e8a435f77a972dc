#include "CLanguageParser.h"

#include <cstring>
#include <new>

#include <tinyxml2.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include "LanguageType.h"
#include "ProgramFolder.h"

CLanguageParser* CLanguageParser::m_pInstance = nullptr;

namespace {

// A look-up runs for every control at every refresh, and a key missing from a table is answered
// by the caller's English text; the miss is said only when this category is switched on
// (QT_LOGGING_RULES="pendula.language.debug=true").
Q_LOGGING_CATEGORY(lcLookup, "pendula.language", QtInfoMsg)

QString LanguageFilePath(int language)
{
    const char* name = language == LANGUAGE_CHINESE ? "Language_zh_chs.xml" : "Language_en.xml";
    return QDir::toNativeSeparators(pendula::GetProgramFolder() + "/languages/" + name);
}

}  // namespace

CLanguageParser::CLanguageParser() = default;
CLanguageParser::~CLanguageParser() = default;

CLanguageParser* CLanguageParser::GetInstance()
{
    if (m_pInstance == nullptr)
        m_pInstance = new (std::nothrow) CLanguageParser();
    return m_pInstance;
}

bool CLanguageParser::DeleteInstance()
{
    delete m_pInstance;
    m_pInstance = nullptr;
    return true;
}

bool CLanguageParser::LoadStringFile(int language)
{
    if (language == m_nLanguage)
        return true;
    // The new table replaces the loaded one only once it has parsed: a failed switch keeps the
    // texts of the language in use, and a later switch back to it is still a no-op that holds.
    auto doc = std::make_unique<tinyxml2::XMLDocument>();
    QFile file(LanguageFilePath(language));
    const QByteArray xml = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (xml.isEmpty() ||
        doc->Parse(xml.constData(), static_cast<size_t>(xml.size())) != tinyxml2::XML_SUCCESS) {
        qDebug() << "CLanguageParser::LoadStringFile() LoadFile fail" << file.fileName()
                 << "language" << language << "loaded" << m_nLanguage;
        return false;
    }
    m_pDoc = std::move(doc);
    m_nLanguage = language;
    return true;
}

bool CLanguageParser::FindString(const char* key, QString& text, QString defaultText)
{
    CLanguageParser* parser = m_pInstance;
    return parser != nullptr && parser->FindSingleString(key, text, defaultText);
}

bool CLanguageParser::FindSingleString(const char* key, QString& text, QString defaultText)
{
    if (key == nullptr || !m_pDoc) {
        text = defaultText;
        return false;
    }
    const tinyxml2::XMLElement* root = m_pDoc->RootElement();
    if (root == nullptr) {
        text = defaultText;
        qCDebug(lcLookup) << "CLanguageParser::FindString() return false 2 doc.RootElement() Fail";
        return false;
    }
    for (const tinyxml2::XMLElement* e = root->FirstChildElement("String"); e != nullptr;
         e = e->NextSiblingElement("String")) {
        const char* attribute = e->Attribute("Key");
        if (attribute != nullptr && std::strcmp(attribute, key) == 0) {
            const char* content = e->GetText();
            text = content ? QString::fromUtf8(content) : QString("");
            return true;
        }
    }
    text = defaultText;
    qCDebug(lcLookup) << "CLanguageParser::FindString() return false 3" << key;
    return false;
}

bool CLanguageParser::SaveXMLToTempPath(QString path, void* data, unsigned long length)
{
    return !path.isEmpty() && data != nullptr && length != 0;
}

int CLanguageParser::CurrentLanguageType()
{
    return m_pInstance && m_pInstance->m_nLanguage == LANGUAGE_CHINESE ? LANGUAGE_CHINESE
                                                                       : LANGUAGE_ENGLISH;
}

QString CLanguageParser::CurrentLanguageTypeStr()
{
    return CurrentLanguageType() == LANGUAGE_CHINESE ? QString::fromUtf8("微软雅黑") : "Arial";
}

QString CLanguageParser::FillNumber(const QString& text, long long number)
{
    QString result;
    int numbers = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] != '%' || i + 1 == text.size()) {
            result += text[i];
            continue;
        }
        const QChar next = text[i + 1];
        if (next == 'd') {
            ++numbers;
            result += QString::number(number);
            ++i;
        } else if (next == '%') {
            result += '%';
            ++i;
        } else if (next.isLetter()) {
            return text;  // some other conversion: not a text we fill in
        } else {
            result += '%';
        }
    }
    return numbers == 1 ? result : text;
}
