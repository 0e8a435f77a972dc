#include "PlayerCfgHelper.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <tinyxml2.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSaveFile>

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

namespace {

// The longest decryption key the playback layer takes, in bytes of UTF-8.
constexpr int kMaxKeyBytes = 16;

// A stream password stored protected starts with this mark; any other password is plain text of
// an older file and is protected at the next save.
const QString kSealedPasswordMark = QStringLiteral("~sealed~");

QString Text(const XMLElement* element)
{
    const char* text = element->GetText();
    return text != nullptr ? QString::fromUtf8(text) : QString();
}

// Decimal text read as the C library reads it (leading blanks, a sign, digits up to the first
// other character, no digits: 0), clamped to the int range. An element without text keeps the
// value it had.
void ReadInt(const XMLElement* element, int* value)
{
    const char* text = element->GetText();
    if (text == nullptr)
        return;
    const long long number = std::strtoll(text, nullptr, 10);
    *value = static_cast<int>(number < INT_MIN ? INT_MIN : number > INT_MAX ? INT_MAX : number);
}

void ReadFlag(const XMLElement* element, bool* flag)
{
    int value = *flag ? 1 : 0;
    ReadInt(element, &value);
    *flag = value != 0;
}

// Where the password stands in "scheme://user:password@host/...": the URL's own text is kept as
// it is, only the password is exchanged, so the history's entries compare as they did.
bool PasswordSpan(const QString& url, int* begin, int* end)
{
    const int scheme = url.indexOf("://");
    if (scheme <= 0)
        return false;
    const int authority = scheme + 3;
    int authorityEnd = url.size();
    for (const QChar stop : {QChar('/'), QChar('?'), QChar('#')}) {
        const int at = url.indexOf(stop, authority);
        if (at >= 0)
            authorityEnd = std::min(authorityEnd, at);
    }
    const int at = url.lastIndexOf('@', authorityEnd - 1);
    const int colon = url.indexOf(':', authority);
    if (at < authority || colon < 0 || colon > at)
        return false;
    *begin = colon + 1;
    *end = at;
    return *end > *begin;
}

bool Named(const XMLElement* element, const char* name)
{
    return std::strcmp(element->Name(), name) == 0;
}

// Links `child` into `parent` when it could be made.
void Link(XMLElement* parent, XMLElement* child)
{
    if (child != nullptr)
        parent->InsertEndChild(child);
}

bool ReadCommon(const XMLElement* group, PlayerSettingConfig* s)
{
    for (const XMLElement* e = group->FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (Named(e, "Language"))
            ReadInt(e, &s->Language);
        else if (Named(e, "Skin"))
            ReadInt(e, &s->Skin);
        else if (Named(e, "PlayLocateMode"))
            ReadInt(e, &s->PlayLocateMode);
        else if (Named(e, "ExitKeepPlaylistFiles"))
            ReadFlag(e, &s->ExitKeepPlaylistFiles);
        else if (Named(e, "SartHardDecodeEngine"))
            ReadFlag(e, &s->SartHardDecodeEngine);
        else if (Named(e, "KeepPlayProgress"))
            ReadFlag(e, &s->KeepPlayProgress);
        else if (Named(e, "AutoAddSimilarFileName"))
            ReadFlag(e, &s->AutoAddSimilarFileName);
    }
    return true;
}

bool ReadHotKeys(const XMLElement* group, PlayerSettingConfig* s)
{
    for (const XMLElement* e = group->FirstChildElement(); e; e = e->NextSiblingElement()) {
        for (int slot = 0; slot < HOTKEY_COUNT; ++slot) {
            if (Named(e, kHotKeySlots[slot].element))
                ReadInt(e, &s->HotKeys[slot]);
        }
    }
    return true;
}

bool ReadCapPic(const XMLElement* group, PlayerSettingConfig* s)
{
    for (const XMLElement* e = group->FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (Named(e, "CapPicFolder"))
            s->CapPicFolder = Text(e);
        else if (Named(e, "CapPicSaveType"))
            ReadInt(e, &s->CapPicSaveType);
        else if (Named(e, "ConCapPicMode"))
            ReadInt(e, &s->ConCapPicMode);
        else if (Named(e, "ConCapPicGap"))
            ReadInt(e, &s->ConCapPicGap);
        else if (Named(e, "MaxConCapPicNum"))
            ReadInt(e, &s->MaxConCapPicNum);
    }
    return true;
}

// The file order of the hot keys: slots 0 to 15, then "RepeatAB", "Exit", "FisheyeExpansion".
const int kHotKeyFileOrder[HOTKEY_COUNT] = {
    HOTKEY_OPEN_FILES, HOTKEY_OPEN_FOLDER,   HOTKEY_OPEN_URL,         HOTKEY_PLAY_OR_PAUSE,
    HOTKEY_STOP,       HOTKEY_FRAME_FORWARD, HOTKEY_FRAME_BACKWARD,   HOTKEY_FAST,
    HOTKEY_SLOW,       HOTKEY_RESTORE_SPEED, HOTKEY_VOLUME_UP,        HOTKEY_VOLUME_DOWN,
    HOTKEY_GOTO_BEGIN, HOTKEY_GOTO_END,      HOTKEY_CAP_PIC,          HOTKEY_FULL_SCREEN,
    HOTKEY_REPEAT_AB,  HOTKEY_EXIT,          HOTKEY_FISHEYE_EXPANSION};

}  // namespace

PlayerCfgHelper::PlayerCfgHelper(QString keyFilePath) : m_secretBox(std::move(keyFilePath)) {}

bool PlayerCfgHelper::ReadConfigFile(QString path, PlayerConfig* cfg)
{
    if (path.isEmpty() || cfg == nullptr)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    m_nUnreadableKeys = 0;
    XMLDocument doc;
    if (doc.Parse(bytes.constData(), static_cast<size_t>(bytes.size())) != tinyxml2::XML_SUCCESS)
        return false;
    const XMLElement* root = doc.FirstChildElement();
    if (root == nullptr)
        return false;
    for (const XMLElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (Named(e, "PlayerSetting"))
            ReadPlayerSetting(e, &cfg->setting);
        else if (Named(e, "PlaylistFiles"))
            ReadPlaylistFiles(e, &cfg->playlist);
        else if (Named(e, "URLRecords"))
            ReadURLRecords(e, &cfg->urlRecords);
        else if (Named(e, "TrimovaToolConfig"))
            ReadTrimovaToolConfig(e, &cfg->tool);
    }
    return true;
}

bool PlayerCfgHelper::ReadPlayerSetting(const XMLElement* section, PlayerSettingConfig* setting)
{
    if (section == nullptr || setting == nullptr)
        return false;
    for (const XMLElement* e = section->FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (Named(e, "Common"))
            ReadCommon(e, setting);
        else if (Named(e, "HotKeys"))
            ReadHotKeys(e, setting);
        else if (Named(e, "CapPic"))
            ReadCapPic(e, setting);
    }
    return true;
}

bool PlayerCfgHelper::ReadPlaylistFiles(const XMLElement* section,
                                        std::vector<PlaylistFileConfig>* files)
{
    if (section == nullptr || files == nullptr)
        return false;
    for (const XMLElement* item = section->FirstChildElement(); item;
         item = item->NextSiblingElement()) {
        PlaylistFileConfig entry;
        if (Named(item, "Item")) {
            for (const XMLElement* e = item->FirstChildElement(); e; e = e->NextSiblingElement()) {
                if (Named(e, "MediaType"))
                    ReadInt(e, &entry.MediaType);
                else if (Named(e, "FilePath"))
                    entry.FilePath = Text(e);
                else if (Named(e, "IsEncrypt"))
                    ReadFlag(e, &entry.IsEncrypt);
                else if (Named(e, "DecryptKey"))
                    entry.DecryptKey = UnprotectKey(Text(e));
                else if (Named(e, "TransmitMode"))
                    ReadInt(e, &entry.TransmitMode);
                else if (Named(e, "Port"))
                    ReadInt(e, &entry.Port);
                else if (Named(e, "FilePlayProgress"))
                    ReadInt(e, &entry.FilePlayProgress);
            }
        }
        if (!entry.FilePath.isEmpty()) {
            entry.FilePath = UnprotectUrl(entry.FilePath);
            files->push_back(entry);
        }
    }
    return true;
}

bool PlayerCfgHelper::ReadURLRecords(const XMLElement* section, std::vector<QString>* urls)
{
    if (section == nullptr || urls == nullptr)
        return false;
    for (const XMLElement* item = section->FirstChildElement(); item;
         item = item->NextSiblingElement()) {
        if (!Named(item, "Item"))
            continue;
        QString url;
        for (const XMLElement* e = item->FirstChildElement("URL"); e;
             e = e->NextSiblingElement("URL"))
            url = Text(e);
        if (!url.isEmpty())
            urls->push_back(UnprotectUrl(url));
    }
    return true;
}

bool PlayerCfgHelper::ReadTrimovaToolConfig(const XMLElement* section, TrimovaToolConfig* tool)
{
    if (section == nullptr || tool == nullptr)
        return false;
    const XMLElement* item = section->FirstChildElement();
    if (item == nullptr)
        return false;
    if (!Named(item, "Item"))
        return true;
    for (const XMLElement* e = item->FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (Named(e, "SrcDir"))
            tool->SrcDir = Text(e);
        else if (Named(e, "DstDir"))
            tool->DstDir = Text(e);
    }
    return true;
}

XMLElement* PlayerCfgHelper::AppendIntElement(XMLDocument* doc, QString name, int value)
{
    return AppendTextElement(doc, name, QString::number(value));
}

XMLElement* PlayerCfgHelper::AppendTextElement(XMLDocument* doc, QString name, QString value)
{
    if (doc == nullptr || name.isEmpty())
        return nullptr;
    XMLElement* element = doc->NewElement(name.toUtf8().constData());
    element->InsertEndChild(doc->NewText(value.toUtf8().constData()));
    return element;
}

bool PlayerCfgHelper::WritePlayerSetting(XMLElement* section, const PlayerSettingConfig* s)
{
    if (section == nullptr || s == nullptr)
        return false;
    XMLDocument* doc = section->GetDocument();
    XMLElement* common = doc->NewElement("Common");
    Link(common, AppendIntElement(doc, "Language", s->Language));
    Link(common, AppendIntElement(doc, "Skin", s->Skin));
    Link(common, AppendIntElement(doc, "PlayLocateMode", s->PlayLocateMode));
    Link(common, AppendIntElement(doc, "ExitKeepPlaylistFiles", s->ExitKeepPlaylistFiles));
    Link(common, AppendIntElement(doc, "SartHardDecodeEngine", s->SartHardDecodeEngine));
    Link(common, AppendIntElement(doc, "KeepPlayProgress", s->KeepPlayProgress));
    Link(common, AppendIntElement(doc, "AutoAddSimilarFileName", s->AutoAddSimilarFileName));
    section->InsertEndChild(common);

    XMLElement* hotKeys = doc->NewElement("HotKeys");
    for (int slot : kHotKeyFileOrder)
        Link(hotKeys, AppendIntElement(doc, kHotKeySlots[slot].element, s->HotKeys[slot]));
    section->InsertEndChild(hotKeys);

    XMLElement* capPic = doc->NewElement("CapPic");
    Link(capPic, AppendTextElement(doc, "CapPicFolder", s->CapPicFolder));
    Link(capPic, AppendIntElement(doc, "CapPicSaveType", s->CapPicSaveType));
    Link(capPic, AppendIntElement(doc, "ConCapPicMode", s->ConCapPicMode));
    Link(capPic, AppendIntElement(doc, "ConCapPicGap", s->ConCapPicGap));
    Link(capPic, AppendIntElement(doc, "MaxConCapPicNum", s->MaxConCapPicNum));
    section->InsertEndChild(capPic);
    return true;
}

bool PlayerCfgHelper::WritePlaylistFiles(XMLElement* section,
                                         const std::vector<PlaylistFileConfig>* files)
{
    if (section == nullptr || files == nullptr)
        return false;
    XMLDocument* doc = section->GetDocument();
    for (const PlaylistFileConfig& entry : *files) {
        XMLElement* item = doc->NewElement("Item");
        Link(item, AppendIntElement(doc, "MediaType", entry.MediaType));
        Link(item, AppendTextElement(doc, "FilePath", ProtectUrl(entry.FilePath)));
        Link(item, AppendIntElement(doc, "IsEncrypt", entry.IsEncrypt));
        Link(item, AppendTextElement(doc, "DecryptKey", ProtectKey(entry.DecryptKey)));
        Link(item, AppendIntElement(doc, "TransmitMode", entry.TransmitMode));
        Link(item, AppendIntElement(doc, "Port", entry.Port));
        Link(item, AppendIntElement(doc, "FilePlayProgress", entry.FilePlayProgress));
        section->InsertEndChild(item);
    }
    return true;
}

bool PlayerCfgHelper::WriteURLRecords(XMLElement* section, const std::vector<QString>* urls)
{
    if (section == nullptr || urls == nullptr)
        return false;
    XMLDocument* doc = section->GetDocument();
    for (const QString& url : *urls) {
        XMLElement* item = doc->NewElement("Item");
        Link(item, AppendTextElement(doc, "URL", ProtectUrl(url)));
        section->InsertEndChild(item);
    }
    return true;
}

bool PlayerCfgHelper::WriteTrimovaToolConfig(XMLElement* section, const TrimovaToolConfig* tool)
{
    if (section == nullptr || tool == nullptr)
        return false;
    XMLDocument* doc = section->GetDocument();
    XMLElement* item = doc->NewElement("Item");
    Link(item, AppendTextElement(doc, "SrcDir", tool->SrcDir));
    Link(item, AppendTextElement(doc, "DstDir", tool->DstDir));
    section->InsertEndChild(item);
    return true;
}

bool PlayerCfgHelper::WriteConfigFile(QString path, PlayerConfig* cfg)
{
    if (path.isEmpty() || cfg == nullptr)
        return false;
    PlayerConfig existing;
    ReadConfigFile(path, &existing);
    PlayerConfig sections = *cfg;
    sections.tool = existing.tool;
    return SaveDocument(path, sections);
}

bool PlayerCfgHelper::WriteTrimovaToolConfigFile(QString path, TrimovaToolConfig* tool)
{
    if (path.isEmpty() || tool == nullptr)
        return false;
    PlayerConfig existing;
    ReadConfigFile(path, &existing);
    existing.tool = *tool;
    return SaveDocument(path, existing);
}

bool PlayerCfgHelper::SaveDocument(const QString& path, const PlayerConfig& sections)
{
    m_bKeyNotProtected = false;
    XMLDocument doc;
    doc.InsertEndChild(doc.NewDeclaration());
    XMLElement* root = doc.NewElement("Config");
    doc.InsertEndChild(root);
    XMLElement* setting = doc.NewElement("PlayerSetting");
    WritePlayerSetting(setting, &sections.setting);
    root->InsertEndChild(setting);
    XMLElement* playlist = doc.NewElement("PlaylistFiles");
    WritePlaylistFiles(playlist, &sections.playlist);
    root->InsertEndChild(playlist);
    XMLElement* urls = doc.NewElement("URLRecords");
    WriteURLRecords(urls, &sections.urlRecords);
    root->InsertEndChild(urls);
    XMLElement* tool = doc.NewElement("TrimovaToolConfig");
    WriteTrimovaToolConfig(tool, &sections.tool);
    root->InsertEndChild(tool);

    if (m_bKeyNotProtected) {
        qWarning() << "PlayerCfgHelper::WriteConfigFile Fail" << path
                   << "a decryption key cannot be protected: the user key file is damaged";
        return false;
    }
    tinyxml2::XMLPrinter printer;
    doc.Print(&printer);
    // The file holds keys and passwords (protected) and the user's paths: the user's own, and
    // never left half written.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0 ||
        file.write(printer.CStr(), printer.CStrSize() - 1) != printer.CStrSize() - 1 ||
        !file.commit()) {
        qWarning() << "PlayerCfgHelper::WriteConfigFile Fail" << path << file.errorString();
        return false;
    }
    return true;
}

QString PlayerCfgHelper::ProtectKey(const QString& key)
{
    if (key.isEmpty())
        return QString();
    const QString sealed = m_secretBox.Protect(key.toUtf8());
    m_bKeyNotProtected = m_bKeyNotProtected || sealed.isEmpty();
    return sealed;
}

QString PlayerCfgHelper::UnprotectKey(const QString& text)
{
    QByteArray key;
    if (m_secretBox.Unprotect(text, &key))
        return QString::fromUtf8(key);
    // An older file holds the key itself, at most the 16 bytes the playback layer takes; longer
    // text is a protected key this user's key file cannot open, never a key to try.
    if (text.toUtf8().size() <= kMaxKeyBytes)
        return text;
    ++m_nUnreadableKeys;
    return QString();
}

QString PlayerCfgHelper::ProtectUrl(const QString& url)
{
    int begin = 0;
    int end = 0;
    if (!PasswordSpan(url, &begin, &end))
        return url;
    const QByteArray sealed = QByteArray::fromBase64(
        m_secretBox.Protect(url.mid(begin, end - begin).toUtf8()).toLatin1());
    // Never stored in the clear: without a user key the password is left out.
    const QString replacement =
        sealed.isEmpty() ? QString()
                         : kSealedPasswordMark +
                               QString::fromLatin1(sealed.toBase64(QByteArray::Base64UrlEncoding |
                                                                   QByteArray::OmitTrailingEquals));
    return url.left(begin) + replacement + url.mid(end);
}

QString PlayerCfgHelper::UnprotectUrl(const QString& url)
{
    int begin = 0;
    int end = 0;
    if (!PasswordSpan(url, &begin, &end) || !url.mid(begin).startsWith(kSealedPasswordMark))
        return url;
    const int markEnd = begin + static_cast<int>(kSealedPasswordMark.size());
    const QByteArray sealed = QByteArray::fromBase64(url.mid(markEnd, end - markEnd).toLatin1(),
                                                     QByteArray::Base64UrlEncoding);
    QByteArray plain;
    if (!m_secretBox.Unprotect(QString::fromLatin1(sealed.toBase64()), &plain))
        return url;
    return url.left(begin) + QString::fromUtf8(plain) + url.mid(end);
}
