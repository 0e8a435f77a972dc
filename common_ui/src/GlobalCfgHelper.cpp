/*
 * Reads and writes the program's language and skin choice as XML, and reads the list of available
 * languages. One read function serves both kinds of document and tells them apart by the root
 * element, filling just the part of the configuration that the document holds. Writing covers the
 * choice alone, so the language list is never saved.
 */
#include "GlobalCfgHelper.h"

#include <algorithm>
#include <cstring>

#include <tinyxml2.h>

#include <QDebug>
#include <QFile>
#include <QSaveFile>

namespace {

// A missing element and one without a number both give false.
bool ReadInt(const tinyxml2::XMLElement* root, const char* name, int* value)
{
    const tinyxml2::XMLElement* element = root->FirstChildElement(name);
    return element != nullptr && element->QueryIntText(value) == tinyxml2::XML_SUCCESS;
}

bool ReadGlobalConfig(const tinyxml2::XMLElement* root, AllGlobalConfig* config)
{
    int language = 0;
    int skin = 0;
    if (!ReadInt(root, "Language", &language) || !ReadInt(root, "Skin", &skin) || language < 0 ||
        skin < 0)
        return false;
    // Reached only with both values valid, so a Language of 2 next to a Skin of -1 changes neither
    // field.
    config->language = language;
    config->skin = skin;
    return true;
}

// Entries without a numeric id are skipped; the first entry of an id wins.
bool ReadLanguageList(const tinyxml2::XMLElement* root, AllGlobalConfig* config)
{
    QList<LanguageInfo> languages;
    for (const tinyxml2::XMLElement* e = root->FirstChildElement("Language"); e != nullptr;
         e = e->NextSiblingElement("Language")) {
        LanguageInfo info;
        if (e->QueryIntAttribute("Id", &info.id) != tinyxml2::XML_SUCCESS || info.id < 0)
            continue;
        const bool known = std::any_of(languages.begin(), languages.end(),
                                       [&](const LanguageInfo& l) { return l.id == info.id; });
        if (known)
            continue;
        info.name = QString::fromUtf8(e->Attribute("Name") ? e->Attribute("Name") : "");
        languages.append(info);
    }
    // Replaces the earlier list as a whole. Ids 0, 1, 1 give two entries, and a document without
    // usable entries gives an empty list and still counts as read.
    config->languages = languages;
    return true;
}

}  // namespace

GlobalCfgHelper::GlobalCfgHelper() = default;
GlobalCfgHelper::~GlobalCfgHelper() = default;

bool GlobalCfgHelper::ReadConfigFile(QString path, AllGlobalConfig* config)
{
    QFile file(path);
    if (config == nullptr || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray xml = file.readAll();
    tinyxml2::XMLDocument doc;
    // The size is passed along, so parsing does not depend on a terminating null. An empty file is
    // a parse error and ends in false.
    if (doc.Parse(xml.constData(), static_cast<size_t>(xml.size())) != tinyxml2::XML_SUCCESS) {
        qDebug() << "GlobalCfgHelper::ReadConfigFile Parse Fail" << path << doc.ErrorStr();
        return false;
    }
    const tinyxml2::XMLElement* root = doc.RootElement();
    if (root != nullptr && std::strcmp(root->Name(), "GlobalConfig") == 0)
        return ReadGlobalConfig(root, config);
    if (root != nullptr && std::strcmp(root->Name(), "GlobalLanguageConfig") == 0)
        return ReadLanguageList(root, config);
    qDebug() << "GlobalCfgHelper::ReadConfigFile unknown document" << path;
    return false;
}

bool GlobalCfgHelper::WriteConfigFile(QString path, AllGlobalConfig* config)
{
    if (config == nullptr)
        return false;
    tinyxml2::XMLDocument doc;
    doc.InsertEndChild(doc.NewDeclaration());
    // The document owns its nodes and frees them with itself. The root name must stay the one
    // ReadConfigFile compares with.
    tinyxml2::XMLElement* root = doc.NewElement("GlobalConfig");
    doc.InsertEndChild(root);
    root->InsertNewChildElement("Language")->SetText(config->language);
    root->InsertNewChildElement("Skin")->SetText(config->skin);
    tinyxml2::XMLPrinter printer;
    doc.Print(&printer);

    // A crash or a full disk during the write leaves the previous file in place.
    QSaveFile file(path);
    // CStrSize counts the terminating null, so a text of 200 characters reports 201 and 200 bytes
    // are written. After a short write commit() is not reached, and the target file keeps its old
    // content.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(printer.CStr(), printer.CStrSize() - 1) != printer.CStrSize() - 1 ||
        !file.commit()) {
        qDebug() << "GlobalCfgHelper::WriteConfigFile Fail" << path << file.errorString();
        return false;
    }
    return true;
}
